/*
 * Builds the paths of cached modules as plain strings, with one file name per digest in both the
 * project and the shared cache, and describes the running executable for cache keys.
 */
#include "platform/cache_paths.h"

#include "base/path.h"
#include "platform/path_status.h"
#include "platform/system.h"

namespace qv {

namespace {

std::string moduleFileName(const std::string& digest) { return digest + ".mjs"; }

}  // namespace

std::string projectModulePath(const std::string& projectDir, const std::string& digest) {
  return joinPath(joinPath(projectDir, ".qv/modules"), moduleFileName(digest));
}

std::string runtimeCacheDir(const std::string& userCacheDir) {
  return joinPath(userCacheDir, "qv-runtime");
}

std::string sharedModulePath(const std::string& userCacheDir, const std::string& digest) {
  return joinPath(runtimeCacheDir(userCacheDir), moduleFileName(digest));
}

// Joins path, size and modification time with newlines, so a change in any of them gives another
// key. An empty result is kept for the whole run too.
std::string executableIdentity() {
  // The build that runs stays the same while it runs: it is looked at once.
  static const std::string identity = [] {
    Result<std::string> path = platform::executablePath();
    if (!path) return std::string();
    platform::PathStatus status = platform::pathStatus(*path);
    return *path + "\n" + std::to_string(status.size) + "\n" + std::to_string(status.modifiedNs);
  }();
  return identity;
}

}  // namespace qv
