/*
 * Stores build outputs in files named by a hash of the build's key and gives them back while the
 * recorded facts still hold. An entry is a run of fields: format, checksum, key, encoded
 * fingerprint, then a path and contents for each output. A caller tries lookup first; on a miss it
 * takes beginBuild before building and passes that to store afterwards. store goes through
 * fingerprint, write and prune, which can also be called separately. An empty directory_ marks an
 * inactive cache, for which lookup misses and nothing is written.
 */
#include "program/bundle_cache.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <map>
#include <vector>

#include "base/embedded.h"
#include "base/path.h"
#include "base/text.h"
#include "platform/cache_paths.h"
#include "platform/disk.h"
#include "platform/system.h"
#include "platform/zlib.h"
#include "program/input_fingerprint.h"
#include "versions.h"

namespace qv {

namespace {

// An entry with another text here is a miss, so a change to the layout of entries needs a change
// to this text too.
constexpr std::string_view kEntryFormat = "qv bundle 4";
constexpr std::string_view kEntrySuffix = ".bundle";
// No larger entry is written, and no larger file is read as one.
constexpr size_t kMaxEntryBytes = size_t{256} << 20;

// The checksum of an entry's fields after it. An entry may hold engine
// bytecode, which the engine trusts as it is; a damaged one must never reach it.
std::string entryChecksum(std::string_view fields) {
  return std::to_string(zlib::crc32(0, fields));
}

// The count in front keeps neighbouring lists apart: {a}, {b} gives 1 a 1 b, while {a, b}, {}
// gives 2 a b 0. Without it both would give a b.
void appendList(std::string& key, const std::vector<std::string>& items) {
  appendField(key, std::to_string(items.size()));
  for (const std::string& item : items) appendField(key, item);
}

// std::map iterates in name order, so the same pairs give the same key whatever order they were
// added in.
void appendMap(std::string& key, const std::map<std::string, std::string>& items) {
  appendField(key, std::to_string(items.size()));
  for (const auto& [name, value] : items) {
    appendField(key, name);
    appendField(key, value);
  }
}

// Everything the output depends on besides the files: every field of the
// options (the plugins are qv's own, covered by its identity).
std::string keyText(const std::string& purpose, const bundler::BuildOptions& options) {
  std::string key;
  std::string identity = executableIdentity();
  // Switches that are off still add "-", so each field keeps its place. An option added to
  // BuildOptions that changes the output must be added to this key, or builds that differ in it
  // would share an entry.
  for (std::string_view field : std::initializer_list<std::string_view>{
           versionText(), kEsbuildVersion, identity, purpose, options.workingDir,
           options.bundle ? "bundle" : "-", options.format, options.platform, options.target,
           options.logLevel, options.outfile, options.outdir, options.write ? "write" : "-",
           options.sourcemap, options.splitting ? "splitting" : "-", options.publicPath})
    appendField(key, field);
  appendList(key, options.entryPoints);
  appendList(key, options.entryNames);
  appendList(key, options.mainFields);
  appendList(key, options.conditions);
  appendList(key, options.external);
  appendMap(key, options.loaders);
  appendMap(key, options.aliases);
  // Comes last and adds nothing when absent, so a build without it has a shorter key than the same
  // build with it.
  if (options.stdinEntry) {
    appendList(key, {options.stdinEntry->contents, options.stdinEntry->resolveDir,
                     options.stdinEntry->sourcefile, options.stdinEntry->loader});
  }
  return key;
}

}  // namespace

BundleCache::BundleCache(Disk& disk, std::string directory, size_t capacity, std::string key,
                         std::string workingDir, ServedModules served,
                         std::vector<std::string> namedFiles)
    : disk_(&disk),
      directory_(std::move(directory)),
      capacity_(capacity),
      key_(std::move(key)),
      workingDir_(std::move(workingDir)),
      served_(std::move(served)),
      namedFiles_(std::move(namedFiles)) {}

BundleCache BundleCache::open(const std::string& purpose, const bundler::BuildOptions& options,
                              ServedModules served, std::vector<std::string> namedFiles, Disk& disk,
                              BundleShelf shelf) {
  Result<std::string> cacheDir = platform::userCacheDir();
  // Without a cache directory or a working directory the cache is inactive, and callers can go on
  // using it without a special case.
  if (!cacheDir || options.workingDir.empty()) return BundleCache(disk, "", 0, "", "", {}, {});
  for (const std::string& entry : options.entryPoints) {
    if (entry.starts_with('/')) namedFiles.push_back(entry);
  }
  for (const auto& [name, target] : options.aliases) namedFiles.push_back(target);
  return BundleCache(disk, joinPath(runtimeCacheDir(*cacheDir), std::string(shelf.folder)),
                     shelf.capacity, keyText(purpose, options), options.workingDir,
                     std::move(served), std::move(namedFiles));
}

// Keeps at most capacity_ slots.
void BundleCache::prune() const {
  Disk& disk = *disk_;
  Result<std::vector<DirEntry>> entries = disk.listDir(directory_);
  // A cheap way out before asking for the status of each file: the listing holds at least as many
  // names as there are slots.
  if (!entries || entries->size() <= capacity_) return;
  std::vector<std::pair<int64_t, std::string>> slots;
  for (const DirEntry& entry : *entries) {
    if (!entry.name.ends_with(kEntrySuffix) || entry.name.starts_with('.')) continue;
    std::string path = joinPath(directory_, entry.name);
    Result<platform::PathStatus> status = disk.status(path, Links::noFollow);
    // A slot whose status cannot be read gets time 0, so it sorts as the oldest and goes first.
    slots.emplace_back(status ? status->changedNs : 0, std::move(path));
  }
  if (slots.size() <= capacity_) return;
  // Orders by change time, then by path where times are equal.
  std::sort(slots.begin(), slots.end());
  // With 35 slots and a capacity of 32, i + 32 < 35 holds for 0, 1 and 2, so the three oldest are
  // removed.
  for (size_t i = 0; i + capacity_ < slots.size(); ++i) disk.removeAll(slots[i].second);
}

// The slot's name only spreads keys over slots (an entry holds its whole key,
// so keys that share a name take turns); no digest library is loaded for it.
std::string BundleCache::entryPath() const {
  // The hash need not be unique: lookup compares the whole key, so a collision costs a miss and
  // not a wrong result.
  uint64_t hash = std::hash<std::string_view>{}(key_);
  std::array<unsigned char, sizeof hash> bytes;
  std::memcpy(bytes.data(), &hash, sizeof hash);
  return joinPath(directory_, hexText({bytes.data(), bytes.size()}) + std::string(kEntrySuffix));
}

std::optional<std::vector<bundler::OutputFile>> BundleCache::lookup() const {
  if (directory_.empty()) return std::nullopt;
  std::string path = entryPath();
  // Anything but a regular file of a sane size (a pipe, a device, a link to
  // one) is a miss, never read.
  Result<std::string> entry = disk_->readRegularFile(path, kMaxEntryBytes);
  if (!entry || entry->size() > kMaxEntryBytes) return std::nullopt;
  // This view and the fields taken from it point into entry, so entry must stay alive and
  // unchanged until the outputs have been copied out.
  std::string_view text = *entry;
  std::optional<std::string_view> format = takeField(text);
  std::optional<std::string_view> checksum = format ? takeField(text) : std::nullopt;
  // Taking two fields has moved text past them, so it now spans exactly the bytes the checksum was
  // made from. This comes before the key, facts and outputs are parsed, so damaged ones are not
  // used.
  if (!checksum || *format != kEntryFormat || *checksum != entryChecksum(text)) return std::nullopt;
  std::optional<std::string_view> key = takeField(text);
  std::optional<std::string_view> facts = key ? takeField(text) : std::nullopt;
  if (!facts || *key != key_) return std::nullopt;
  std::vector<bundler::OutputFile> outputs;
  // What remains must be pairs of path and contents. A path without contents, or a broken field,
  // makes the whole entry a miss, so no partial output is returned.
  while (!text.empty()) {
    std::optional<std::string_view> name = takeField(text);
    std::optional<std::string_view> contents = name ? takeField(text) : std::nullopt;
    if (!contents) return std::nullopt;
    outputs.push_back({std::string(*name), std::string(*contents)});
  }
  std::optional<InputFingerprint> fingerprint = InputFingerprint::decode(*facts);
  // Left until the entry has proved whole and of the right key, since this check goes to the disk.
  if (!fingerprint || !fingerprint->holds(*disk_)) return std::nullopt;
  return outputs;
}

// Must be called before the build starts, because the fingerprint is recorded against this moment.
// An inactive cache returns an empty start without looking at the disk.
BuildStart BundleCache::beginBuild() const {
  if (directory_.empty()) return {};
  return observeBuildStart(*disk_, namedFiles_);
}

void BundleCache::store(const bundler::BuildResult& result, const BuildStart& start) const {
  if (directory_.empty()) return;
  std::optional<std::vector<bundler::MetafileInput>> inputs =
      bundler::readMetafileInputs(result.metafile);
  // Without a readable metafile the build's inputs are unknown, so no fingerprint could cover
  // them.
  if (!inputs) return;
  if (std::optional<InputFingerprint> facts = fingerprint(result, *inputs, start))
    keep(*facts, result.outputFiles);
}

std::optional<InputFingerprint> BundleCache::fingerprint(
    const bundler::BuildResult& result, const std::vector<bundler::MetafileInput>& inputs,
    const BuildStart& start) const {
  // lookup returns output files and nothing else, so a hit on a build with warnings would lose
  // them. Such builds are left out, as are failed ones and those without output.
  if (directory_.empty() || !result.errors.empty() || !result.warnings.empty() ||
      result.outputFiles.empty())
    return std::nullopt;
  Result<InputFingerprint> facts =
      InputFingerprint::record(*disk_, inputs, workingDir_, served_, namedFiles_, start);
  if (!facts) return std::nullopt;
  return std::move(*facts);
}

void BundleCache::keep(const InputFingerprint& fingerprint,
                       const std::vector<bundler::OutputFile>& outputs) const {
  // A failed write adds no slot, so there is nothing new to make room for.
  if (write(fingerprint, outputs)) prune();
}

bool BundleCache::write(const InputFingerprint& fingerprint,
                        const std::vector<bundler::OutputFile>& outputs) const {
  if (directory_.empty()) return false;
  std::string path = entryPath();
  // makeDirAll returns an error or nothing, so a true value here means failure.
  if (disk_->makeDirAll(directory_, 0755)) return false;
  // The fields are put together first because the checksum that precedes them in the entry covers
  // all of them. Their order must match the order in which lookup takes them.
  std::string fields;
  appendField(fields, key_);
  appendField(fields, fingerprint.encode());
  for (const bundler::OutputFile& output : outputs) {
    appendField(fields, output.path);
    appendField(fields, output.contents);
  }
  std::string entry;
  appendField(entry, kEntryFormat);
  appendField(entry, entryChecksum(fields));
  entry += fields;
  // The size is tested first, so an entry that lookup would refuse is not put on the disk.
  // publishFile returns an error or nothing, hence the negation.
  return entry.size() <= kMaxEntryBytes && !disk_->publishFile(path, entry, ".bundle-");
}

}  // namespace qv
