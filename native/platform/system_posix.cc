/*
 * Answers questions about the running Linux system from compile-time macros, environment
 * variables, system calls and /proc. Functions that can fail hand back an error value for the
 * caller to test, while an unknown memory size is reported as 0.
 */
#include "platform/system.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "base/file.h"
#include "base/path.h"

namespace qv::platform {

std::string_view osName() { return "linux"; }

std::string_view archName() {
#if defined(__x86_64__)
  return "amd64";
#elif defined(__aarch64__)
  return "arm64";
#else
  return "unknown";
#endif
}

std::string_view executableItem() { return "bin/qv"; }

// A variable set to the empty string counts as unset. A relative XDG_CACHE_HOME is an error and
// does not fall back to HOME.
Result<std::string> userCacheDir() {
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  if (xdg && *xdg) {
    if (xdg[0] != '/') return Error("path in $XDG_CACHE_HOME is relative");
    return std::string(xdg);
  }
  const char* home = std::getenv("HOME");
  if (home && *home) return joinPath(home, ".cache");
  return Error("neither $XDG_CACHE_HOME nor $HOME are defined");
}

Result<std::string> absolutePath(std::string_view path) {
  if (!path.empty() && path.front() == '/') return cleanPath(path);
  std::vector<char> buffer(4096);
  // ERANGE means the buffer was too small, so it doubles (4096, then 8192) until the directory
  // fits. Any other errno ends the loop, which could otherwise repeat forever.
  while (!::getcwd(buffer.data(), buffer.size())) {
    if (errno != ERANGE) return systemError("getwd", errno);
    buffer.resize(buffer.size() * 2);
  }
  return cleanPath(joinPath(buffer.data(), path));
}

// Works from the deepest existing directory downwards: for /a/b/c with just /a present, the call
// for /a/b returns first and c is made last. The recursion stops at "/", "." or a path that is its
// own parent.
MaybeError makeDirAll(const std::string& path, unsigned mode) {
  struct stat info;
  // stat follows links, so a link to a directory counts as an existing one.
  if (::stat(path.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return std::nullopt;
    return systemError("mkdir", path, ENOTDIR);
  }
  std::string parent = parentDir(cleanPath(path));
  if (parent != path && parent != "." && parent != "/") {
    if (auto err = makeDirAll(parent, mode)) return err;
  }
  if (::mkdir(path.c_str(), mode) != 0) {
    // Saved first because the lstat below may overwrite errno.
    int mkdirErrno = errno;
    // Someone else may have made it meanwhile; a directory is all that is asked for.
    if (::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return std::nullopt;
    return systemError("mkdir", path, mkdirErrno);
  }
  return std::nullopt;
}

Result<std::string> executablePath() {
  std::vector<char> buffer(4096);
  ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (n < 0) return systemError("readlink", "/proc/self/exe", errno);
  // readlink adds no terminating null, so the length must come from n.
  return std::string(buffer.data(), static_cast<size_t>(n));
}

uint64_t physicalMemory() {
  long pages = ::sysconf(_SC_PHYS_PAGES);
  long pageSize = ::sysconf(_SC_PAGESIZE);
  // sysconf reports failure as -1, which the unsigned casts would turn into a huge size.
  if (pages <= 0 || pageSize <= 0) return 0;
  return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
}

}  // namespace qv::platform
