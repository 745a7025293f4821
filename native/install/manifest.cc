#include "install/manifest.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string_view>

#include "base/file.h"
#include "base/path.h"
#include "base/text.h"
#include "install/url.h"

namespace qv {

namespace {

using Json = nlohmann::ordered_json;

// The validation patterns are matched by plain character loops: names have no
// length limit, and a backtracking matcher recurses once per character.
bool isLowerAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// "[a-z0-9][a-z0-9._-]*", the whole text.
bool isNameSegment(std::string_view text) {
  if (text.empty() || !isLowerAlnum(text.front())) return false;
  for (char c : text) {
    if (!isLowerAlnum(c) && c != '.' && c != '_' && c != '-') return false;
  }
  return true;
}

bool isLowerHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

constexpr std::string_view kManifestName = "qv.json";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The key with its letter case folded: ASCII letters lowered, and the two
// non-ASCII letters that fold onto ASCII ones (long s, Kelvin sign) replaced.
std::string foldKey(std::string_view key) {
  std::string out;
  for (size_t i = 0; i < key.size(); ++i) {
    if (key.substr(i, 2) == "\xC5\xBF") {
      out += 's';
      ++i;
    } else if (key.substr(i, 3) == "\xE2\x84\xAA") {
      out += 'k';
      i += 2;
    } else {
      char c = key[i];
      out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
  }
  return out;
}

// A JSON value that does not have the type the record field needs.
Error typeError(const Json& value, std::string_view expected, std::string_view where) {
  return Error("cannot decode " + std::string(value.type_name()) + " into " +
               std::string(expected) + " at " + std::string(where));
}

// A text field: a string sets it, null leaves it as it is.
MaybeError decodeText(const Json& value, std::string& field, const std::string& where) {
  if (value.is_null()) return std::nullopt;
  if (!value.is_string()) return typeError(value, "string", where);
  field = value.get<std::string>();
  return std::nullopt;
}

MaybeError decodeDependency(const Json& value, Dependency& dependency, const std::string& where) {
  if (value.is_null()) return std::nullopt;
  if (!value.is_object()) return typeError(value, "dependency object", where);
  for (const auto& [key, field] : value.items()) {
    std::string folded = foldKey(key);
    MaybeError err;
    if (folded == "url") {
      err = decodeText(field, dependency.url, where + "." + key);
    } else if (folded == "sha256") {
      err = decodeText(field, dependency.sha256, where + "." + key);
    }
    if (err) return err;
  }
  return std::nullopt;
}

// Repeated "dependencies" keys add to the same table; null empties it.
MaybeError decodeDependencies(const Json& value, std::map<std::string, Dependency>& table,
                              const std::string& where) {
  if (value.is_null()) {
    table.clear();
    return std::nullopt;
  }
  if (!value.is_object()) return typeError(value, "dependency table", where);
  for (const auto& [name, entry] : value.items()) {
    Dependency dependency;
    if (auto err = decodeDependency(entry, dependency, where + "." + name)) return err;
    table[name] = std::move(dependency);
  }
  return std::nullopt;
}

Result<Project> decodeProject(const std::string& text) {
  if (text.starts_with(kByteOrderMark)) {
    return Error("invalid character at line 1, column 1: byte-order mark before the JSON value");
  }
  Json json;
  try {
    json = Json::parse(text);
  } catch (const Json::exception& e) {
    return Error(e.what());
  }
  Project project;
  if (json.is_null()) return project;
  if (!json.is_object()) return typeError(json, "project object", "top level");
  for (const auto& [key, value] : json.items()) {
    if (foldKey(key) != "dependencies") continue;
    if (auto err = decodeDependencies(value, project.dependencies, key)) return *err;
  }
  return project;
}

// An absolute HTTPS URL with a non-empty authority and no user information.
bool isValidModuleUrl(const std::string& url) {
  // The URL parser tolerates missing or extra slashes after the scheme; an
  // authority must be written out here.
  size_t colon = url.find(':');
  if (colon == std::string::npos || url.compare(colon + 1, 2, "//") != 0 ||
      url.compare(colon + 3, 1, "/") == 0) {
    return false;
  }
  std::optional<ParsedUrl> parsed = parseUrl(url);
  return parsed && parsed->scheme == "https" && !parsed->host.empty() && !parsed->hasUserInfo;
}

MaybeError validate(const Project& project, const std::string& path) {
  for (const auto& [name, dependency] : project.dependencies) {
    if (!isValidModuleName(name) || !isValidDigest(dependency.sha256) ||
        !isValidModuleUrl(dependency.url)) {
      return Error("invalid dependency " + quote(name) + " in " + path +
                   " (expected a module name, an HTTPS URL and a lowercase SHA-256 digest)");
    }
  }
  return std::nullopt;
}

}  // namespace

Result<std::optional<FoundProject>> findConfig(const std::string& startDir) {
  std::string dir = cleanPath(startDir);
  for (;;) {
    std::string path = cleanPath(joinPath(dir, kManifestName));
    Result<std::string> text = readFile(path);
    if (text) {
      Result<Project> project = decodeProject(*text);
      if (!project) return Error::wrap(path, project.error());
      if (auto err = validate(*project, path)) return *err;
      return std::optional<FoundProject>(FoundProject{dir, std::move(*project)});
    }
    if (!text.error().isNotExist()) return text.error();
    std::string parent = parentDir(dir);
    if (parent == dir) return std::optional<FoundProject>();
    dir = std::move(parent);
  }
}

const Result<std::optional<FoundProject>>& ConfigFinder::find(const std::string& startDir) {
  auto found = found_.find(startDir);
  if (found == found_.end()) found = found_.emplace(startDir, findConfig(startDir)).first;
  return found->second;
}

// "^(@[a-z0-9][a-z0-9._-]*/)?[a-z0-9][a-z0-9._-]*$", where "$" does not match
// before a final line break.
bool isValidModuleName(const std::string& name) {
  std::string_view rest = name;
  if (rest.starts_with('@')) {
    size_t slash = rest.find('/');
    if (slash == std::string_view::npos || !isNameSegment(rest.substr(1, slash - 1))) return false;
    rest.remove_prefix(slash + 1);
  }
  return isNameSegment(rest);
}

// "^[0-9a-f]{64}$".
bool isValidDigest(const std::string& digest) {
  return digest.size() == 64 && std::all_of(digest.begin(), digest.end(), isLowerHex);
}

}  // namespace qv
