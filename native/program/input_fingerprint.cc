#include "program/input_fingerprint.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <map>

#include "base/path.h"
#include "base/text.h"
#include "bundler/metafile.h"
#include "platform/sha256.h"

namespace qv {

namespace {

using Kind = InputFact::Kind;

constexpr std::string_view kAbsent = "-";

// The files that settle how the files of a directory and below are read and
// how their imports resolve.
constexpr std::array<std::string_view, 3> kSettingsFiles = {"package.json", "tsconfig.json",
                                                            "jsconfig.json"};

// Settings that make resolution depend on files or rules facts do not follow.
constexpr std::array<std::string_view, 3> kUnfollowedTsconfigKeys = {"\"paths\"", "\"baseUrl\"",
                                                                     "\"extends\""};

// The extensions the bundler adds to an import path, by default.
constexpr std::array<std::string_view, 6> kResolveExtensions = {".tsx", ".ts",  ".jsx",
                                                                ".js",  ".css", ".json"};

bool missingErrno(int sysErrno) { return sysErrno == ENOENT || sysErrno == ENOTDIR; }

std::optional<std::string> digest(std::string_view data) {
  Result<std::string> hex = sha256Hex(data);
  if (!hex) return std::nullopt;
  return std::move(*hex);
}

// A file's value and, through contents, what it holds.
std::optional<std::string> observeFile(Disk& disk, const std::string& path, std::string* contents) {
  Result<std::string> data = disk.readRegularFile(path, SIZE_MAX);
  if (!data) {
    // No errno: the path is something else than a regular file.
    int sysErrno = data.error().sysErrno();
    if (sysErrno == 0 || missingErrno(sysErrno)) return std::string(kAbsent);
    return std::nullopt;
  }
  if (contents) *contents = *data;
  return digest(*data);
}

std::optional<std::string> observeDirectory(Disk& disk, const std::string& path) {
  Result<std::vector<DirEntry>> entries = disk.listDir(path);
  if (!entries) {
    if (missingErrno(entries.error().sysErrno())) return std::string(kAbsent);
    return std::nullopt;
  }
  std::sort(entries->begin(), entries->end(),
            [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  std::string listing;
  Result<std::string> resolved = disk.realPath(path);
  appendField(listing, resolved ? *resolved : std::string());
  for (const DirEntry& entry : *entries) {
    appendField(listing, entry.name);
    listing.push_back(static_cast<char>('0' + static_cast<int>(entry.kind)));
    // Where a link leads, since retargeting one keeps every name.
    if (entry.kind == EntryKind::other)
      appendField(listing, disk.linkTarget(joinPath(path, entry.name)));
  }
  return digest(listing);
}

// Whether path changed at or after time. A missing path counts as changed
// when the directory that would hold it did, as its removal changes that
// directory; but only where that directory's listing is itself a fact:
// directories such as /tmp or the home directory above a project change all
// the time, and would otherwise keep every build out of the cache.
bool changedSince(Disk& disk, const std::string& path, int64_t time,
                  const std::set<std::string>& listedDirs) {
  std::string at = path;
  for (;;) {
    Result<platform::PathStatus> linked = disk.status(at, Links::noFollow);
    if (linked) {
      if (at != path && !listedDirs.count(at)) return false;
      if (linked->changedNs >= time) return true;
      if (!linked->link) return false;
      Result<platform::PathStatus> target = disk.status(at, Links::follow);
      return target && target->changedNs >= time;
    }
    std::string parent = parentDir(at);
    if (parent == at) return true;
    at = std::move(parent);
  }
}

// Whether name is one of the files that resolving base tries before the
// directory base: base itself or base with one of the bundler's extensions.
bool isFileCandidate(std::string_view name, std::string_view base) {
  if (!name.starts_with(base)) return false;
  name.remove_prefix(base.size());
  return name.empty() || std::find(kResolveExtensions.begin(), kResolveExtensions.end(), name) !=
                             kResolveExtensions.end();
}

bool isRelativeSpecifier(std::string_view specifier) {
  return specifier == "." || specifier == ".." || specifier.starts_with("./") ||
         specifier.starts_with("../");
}

// The package name of a bare specifier ("pkg" or "@scope/pkg") and the rest.
std::pair<std::string, std::string> splitPackage(std::string_view specifier) {
  size_t slash = specifier.find('/');
  if (specifier.starts_with('@') && slash != std::string_view::npos)
    slash = specifier.find('/', slash + 1);
  if (slash == std::string_view::npos) return {std::string(specifier), ""};
  return {std::string(specifier.substr(0, slash)), std::string(specifier.substr(slash + 1))};
}

class Recorder {
 public:
  Recorder(Disk& disk, std::string workingDir, const ServedModules& served)
      : disk_(disk), workingDir_(std::move(workingDir)), served_(served) {}

  MaybeError recordInputs(const std::vector<bundler::MetafileInput>& inputs) {
    for (const bundler::MetafileInput& input : inputs) {
      std::optional<std::string> importerDir;
      if (auto err = recordInput(input.name, importerDir)) return err;
      for (const bundler::MetafileImport& import : input.imports) {
        if (auto err = recordImport(import, importerDir)) return err;
      }
    }
    return refusal_;
  }

  // A path the build was given: the file it leads to and its directory, whose
  // fact holds the directory's resolved path.
  void recordNamedFile(const std::string& path) {
    fact(Kind::file, path);
    fact(Kind::directory, parentDir(path));
  }

  // Refuses anything that changed at or after time.
  MaybeError checkSettled(int64_t time) const {
    std::set<std::string> listedDirs;
    for (const auto& entry : facts_) {
      if (entry.first.first == Kind::directory) listedDirs.insert(entry.first.second);
    }
    for (const auto& entry : facts_) {
      const std::string& path = entry.first.second;
      if (changedSince(disk_, path, time, listedDirs))
        return Error(path + " changed during the build");
    }
    return std::nullopt;
  }

  // Refuses any fact that read otherwise before the build.
  MaybeError checkUnchanged(const std::vector<InputFact>& before) const {
    for (const InputFact& fact : before) {
      auto it = facts_.find({fact.kind, fact.path});
      if (it != facts_.end() && it->second.value != fact.value)
        return Error(fact.path + " changed during the build");
    }
    return std::nullopt;
  }

  std::vector<InputFact> facts() const {
    std::vector<InputFact> facts;
    for (const auto& [key, observed] : facts_)
      facts.push_back({key.first, key.second, observed.value, observed.stamp});
    return facts;
  }

 private:
  void refuse(std::string reason) {
    if (!refusal_) refusal_ = Error(std::move(reason));
  }

  // Records the fact of kind about path once; returns its value.
  const std::string& fact(Kind kind, const std::string& path) {
    auto [it, added] = facts_.try_emplace({kind, path});
    Observed& observed = it->second;
    if (!added) return observed.value;
    observed.stamp = statusStamp(disk_, path);
    std::string contents;
    std::optional<std::string> value =
        kind == Kind::file ? observeFile(disk_, path, &contents) : observeDirectory(disk_, path);
    if (!value) {
      refuse("cannot read " + path);
      return observed.value;
    }
    observed.value = std::move(*value);
    // The bundler reads no tsconfig.json or jsconfig.json inside node_modules.
    std::string name = baseName(path);
    if (kind == Kind::file && (name == "tsconfig.json" || name == "jsconfig.json") &&
        path.find("/node_modules/") == std::string::npos) {
      for (std::string_view key : kUnfollowedTsconfigKeys) {
        if (contents.find(key) != std::string::npos) refuse(path + " has " + std::string(key));
      }
    }
    return observed.value;
  }

  // The settings files of dir and of every directory above it.
  void settings(std::string dir) {
    while (settingsDirs_.insert(dir).second) {
      for (std::string_view name : kSettingsFiles) fact(Kind::file, joinPath(dir, name));
      std::string parent = parentDir(dir);
      if (parent == dir) break;
      dir = std::move(parent);
    }
  }

  // An input by its metadata name; importerDir becomes its directory, or
  // stays empty for a built-in module.
  MaybeError recordInput(const std::string& name, std::optional<std::string>& importerDir) {
    std::string path = resolvePath(workingDir_, name);
    if (served_.inputs.count(name)) {
      // Served by qv itself; a file that the name could also mean is not.
      if (disk_.status(path, Links::noFollow)) return Error("ambiguous input " + name);
      return std::nullopt;
    }
    if (fact(Kind::file, path) == kAbsent) return Error("input " + name + " is no file");
    importerDir = parentDir(path);
    fact(Kind::directory, *importerDir);
    settings(*importerDir);
    return std::nullopt;
  }

  MaybeError recordImport(const bundler::MetafileImport& import,
                          const std::optional<std::string>& importerDir) {
    const std::string& target = import.path;
    if (import.external) {
      if (served_.imports.count(target)) return std::nullopt;
      return Error("an external import");
    }
    if (served_.inputs.count(target)) return std::nullopt;
    // Imports found by a pattern have no specifier of their own.
    if (!import.original) return Error("an import without a specifier");
    const std::string& specifier = *import.original;
    if (!importerDir) return Error("an import of a built-in module: " + specifier);
    if (specifier.find_first_of("?#*") != std::string::npos)
      return Error("an import resolved by rules not followed: " + specifier);
    std::string resolved = resolvePath(workingDir_, target);
    if (specifier.starts_with('/')) {
      probe(cleanPath(specifier), resolved);
    } else if (isRelativeSpecifier(specifier)) {
      probe(cleanPath(joinPath(*importerDir, specifier)), resolved);
    } else {
      probePackages(*importerDir, specifier, resolved);
    }
    return std::nullopt;
  }

  // What resolving base looks at: its siblings (base itself and base with
  // each extension) and, unless one of them won, the directory base (its index
  // files and package.json): a file always wins over a directory.
  void probe(const std::string& base, const std::string& resolved) {
    std::string dir = parentDir(base);
    fact(Kind::directory, dir);
    if (parentDir(resolved) == dir && isFileCandidate(baseName(resolved), baseName(base))) return;
    fact(Kind::directory, base);
    fact(Kind::file, joinPath(base, "package.json"));
  }

  // Each node_modules directory from importerDir up to the root, and the
  // package in every one that has it.
  void probePackages(std::string dir, std::string_view specifier, const std::string& resolved) {
    if (!probedPackages_.emplace(dir, specifier).second) return;
    auto [package, subpath] = splitPackage(specifier);
    for (;;) {
      std::string modules = joinPath(dir, "node_modules");
      fact(Kind::directory, modules);
      std::string packageDir = joinPath(modules, package);
      Result<platform::PathStatus> package = disk_.status(packageDir, Links::follow);
      if (package && package->directory) {
        fact(Kind::file, joinPath(packageDir, "package.json"));
        probe(subpath.empty() ? packageDir : joinPath(packageDir, subpath), resolved);
      }
      std::string parent = parentDir(dir);
      if (parent == dir) return;
      dir = std::move(parent);
    }
  }

  Disk& disk_;
  std::string workingDir_;
  const ServedModules& served_;
  struct Observed {
    std::string value;
    std::string stamp;
  };
  std::map<std::pair<Kind, std::string>, Observed> facts_;
  std::set<std::string> settingsDirs_;
  std::set<std::pair<std::string, std::string>> probedPackages_;  // importer directory, specifier
  MaybeError refusal_;
};

}  // namespace

std::string statusStamp(Disk& disk, const std::string& path) {
  Result<platform::PathStatus> status = disk.status(path, Links::follow);
  // A change within the same tick of the status clock would leave the status
  // as it is; a status change time of 0 is none at all.
  if (!status || status->changedNs <= 0 || disk.nowNs() - status->changedNs < kSettledNs) return {};
  std::string stamp;
  for (uint64_t field :
       {status->device, status->inode, status->size, static_cast<uint64_t>(status->modifiedNs),
        static_cast<uint64_t>(status->changedNs)})
    appendField(stamp, std::to_string(field));
  return stamp;
}

std::optional<std::string> observeFact(Disk& disk, Kind kind, const std::string& path) {
  return kind == Kind::file ? observeFile(disk, path, nullptr) : observeDirectory(disk, path);
}

BuildStart observeBuildStart(Disk& disk, const std::vector<std::string>& namedFiles) {
  BuildStart start{disk.nowNs(), {}};
  std::set<std::string> seen;
  for (const std::string& path : namedFiles) {
    // Where the bundler looks: the directories the file resolves to.
    Result<std::string> resolvedDir = disk.realPath(parentDir(path));
    std::string dir = resolvedDir ? *resolvedDir : std::string();
    while (!dir.empty() && seen.insert(dir).second) {
      for (std::string_view name : kSettingsFiles) {
        std::string file = joinPath(dir, name);
        if (auto value = observeFact(disk, Kind::file, file))
          start.facts.push_back({Kind::file, file, std::move(*value), {}});
      }
      std::string parent = parentDir(dir);
      if (parent == dir) break;
      dir = std::move(parent);
    }
  }
  return start;
}

Result<InputFingerprint> InputFingerprint::record(Disk& disk,
                                                  const std::vector<bundler::MetafileInput>& inputs,
                                                  const std::string& workingDir,
                                                  const ServedModules& served,
                                                  const std::vector<std::string>& namedFiles,
                                                  const BuildStart& start) {
  Recorder recorder(disk, workingDir, served);
  for (const std::string& path : namedFiles) recorder.recordNamedFile(path);
  if (auto err = recorder.recordInputs(inputs)) return *err;
  if (auto err = recorder.checkSettled(start.timeNs - kSettledNs)) return *err;
  if (auto err = recorder.checkUnchanged(start.facts)) return *err;
  InputFingerprint fingerprint;
  fingerprint.facts_ = recorder.facts();
  return fingerprint;
}

bool InputFingerprint::holds(Disk& disk) const {
  return std::all_of(facts_.begin(), facts_.end(), [&](const InputFact& fact) {
    if (!fact.stamp.empty() && statusStamp(disk, fact.path) == fact.stamp) return true;
    return observeFact(disk, fact.kind, fact.path) == fact.value;
  });
}

std::string InputFingerprint::encode() const {
  std::string text;
  appendField(text, std::to_string(facts_.size()));
  for (const InputFact& fact : facts_) {
    text.push_back(static_cast<char>(fact.kind));
    appendField(text, fact.path);
    appendField(text, fact.value);
    appendField(text, fact.stamp);
  }
  return text;
}

std::optional<InputFingerprint> InputFingerprint::decode(std::string_view text) {
  std::optional<std::string_view> count = takeField(text);
  if (!count) return std::nullopt;
  InputFingerprint fingerprint;
  while (!text.empty()) {
    char kind = text.front();
    if (kind != static_cast<char>(Kind::file) && kind != static_cast<char>(Kind::directory))
      return std::nullopt;
    text.remove_prefix(1);
    std::optional<std::string_view> path = takeField(text);
    std::optional<std::string_view> value = path ? takeField(text) : std::nullopt;
    std::optional<std::string_view> stamp = value ? takeField(text) : std::nullopt;
    if (!stamp) return std::nullopt;
    fingerprint.facts_.push_back(
        {Kind(kind), std::string(*path), std::string(*value), std::string(*stamp)});
  }
  if (*count != std::to_string(fingerprint.facts_.size())) return std::nullopt;
  return fingerprint;
}

}  // namespace qv
