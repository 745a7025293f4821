#include "program/transform_cache.h"

#include <cstdio>
#include <functional>

#include "base/path.h"
#include "bundler/binary.h"
#include "platform/cache_paths.h"
#include "platform/system.h"
#include "versions.h"

namespace qv {

namespace {

// No larger entry is written, and no larger file is read as one.
constexpr size_t kMaxEntryBytes = size_t{64} << 20;

// Everything the output depends on. Each field ends with a NUL, which none of
// them can contain, so different inputs never run together into one key.
std::string keyText(std::string_view source, const bundler::TransformOptions& options) {
  std::string key;
  for (std::string_view field :
       {kEsbuildVersion, std::string_view(options.loader), std::string_view(options.format),
        std::string_view(options.target), std::string_view(options.sourcefile),
        std::string_view(options.sourcemap)}) {
    key.append(field);
    key.push_back('\0');
  }
  key.append(source);
  return key;
}

// An entry's file name: 16 hexadecimal digits of the key's hash.
std::string entryName(std::string_view key) {
  char name[32];
  std::snprintf(name, sizeof name, "%016zx.js", std::hash<std::string_view>{}(key));
  return name;
}

// An entry is the key's length in decimal, a line feed, the key, the output.
std::string entryText(std::string_view key, std::string_view output) {
  std::string text = std::to_string(key.size()) + "\n";
  text.append(key);
  text.append(output);
  return text;
}

}  // namespace

TransformCache TransformCache::open(Disk& disk) {
  Result<std::string> cacheDir = platform::userCacheDir();
  if (!cacheDir) return TransformCache(disk, "");
  return TransformCache(disk, joinPath(runtimeCacheDir(*cacheDir), "transforms"));
}

std::optional<std::string> TransformCache::lookup(std::string_view source,
                                                  const bundler::TransformOptions& options) const {
  if (directory_.empty()) return std::nullopt;
  std::string key = keyText(source, options);
  // Anything but a regular file of a sane size (a pipe, a device, a link to
  // one) is a miss, never read.
  Result<std::string> entry =
      disk_->readRegularFile(joinPath(directory_, entryName(key)), kMaxEntryBytes);
  if (!entry || entry->size() > kMaxEntryBytes) return std::nullopt;
  std::string header = std::to_string(key.size()) + "\n";
  std::string_view text = *entry;
  if (!text.starts_with(header)) return std::nullopt;
  text.remove_prefix(header.size());
  if (!text.starts_with(key)) return std::nullopt;
  text.remove_prefix(key.size());
  return std::string(text);
}

void TransformCache::store(std::string_view source, const bundler::TransformOptions& options,
                           std::string_view output) const {
  if (directory_.empty() || disk_->makeDirAll(directory_, 0755)) return;
  std::string key = keyText(source, options);
  std::string entry = entryText(key, output);
  if (entry.size() > kMaxEntryBytes) return;
  disk_->publishFile(joinPath(directory_, entryName(key)), entry, ".transform-");
}

}  // namespace qv
