/*
 * Stores transform outputs on disk, one file per distinct input, with no index: lookup() and
 * store() both get the file's path from entryPath(), which hashes the source together with the
 * options that go into the key. Failures are not reported: a lookup gives none, and a store simply
 * returns.
 */
#include "transform_cache.h"

#include "esbuild_binary.h"
#include "platform.h"
#include "sha256.h"

namespace qv {

TransformCache TransformCache::open() {
  Result<std::string> cacheDir = platform::userCacheDir();
  // An empty directory marks a cache that is off: entryPath() then gives no path, so lookup()
  // misses and store() does nothing.
  if (!cacheDir) return TransformCache("");
  return TransformCache(platform::joinPath(*cacheDir, "qv-runtime/transforms"));
}

std::optional<std::string> TransformCache::entryPath(
    std::string_view source, const bundler::TransformOptions& options) const {
  if (directory_.empty()) return std::nullopt;
  // Every field is followed by a NUL, which none of them can contain, so two
  // different inputs never run together into the same key text.
  std::string key;
  // The esbuild version is in the key, so another version's output is not found.
  for (std::string_view field :
       {kEsbuildVersion, std::string_view(options.loader), std::string_view(options.format),
        std::string_view(options.target), std::string_view(options.sourcefile)}) {
    key.append(field);
    key.push_back('\0');
  }
  // The source comes last and needs no terminator, so it may itself contain NULs.
  key.append(source);
  Result<std::string> digest = sha256Hex(key);
  if (!digest) return std::nullopt;
  return platform::joinPath(directory_, *digest + ".js");
}

std::optional<std::string> TransformCache::lookup(std::string_view source,
                                                  const bundler::TransformOptions& options) const {
  std::optional<std::string> path = entryPath(source, options);
  if (!path) return std::nullopt;
  Result<std::string> output = readFile(*path);
  if (!output) return std::nullopt;
  return std::move(*output);
}

void TransformCache::store(std::string_view source, const bundler::TransformOptions& options,
                           std::string_view output) const {
  std::optional<std::string> path = entryPath(source, options);
  if (!path) return;
  if (platform::makeDirAll(platform::parentDir(*path))) return;
  publishFile(*path, output, ".transform-");
}

}  // namespace qv
