/*
 * Asks the system about paths through stat, lstat, realpath and readlink. statPath() puts the
 * errno of a failure in its error, while pathStatus() calls it and turns any failure into a
 * default PathStatus, whose exists is false. File times and the clock both pass through
 * nanoseconds(), so they compare as plain integers.
 */
#include "platform/path_status.h"

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <vector>

#include "base/file.h"

namespace qv::platform {

namespace {

int64_t nanoseconds(const struct timespec& time) {
  return static_cast<int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

}  // namespace

Result<PathStatus> statPath(const std::string& path, bool followLinks) {
  struct stat info;
  int status = followLinks ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info);
  if (status != 0) return systemError(followLinks ? "stat" : "lstat", path, errno);
  return PathStatus{true,
                    S_ISDIR(info.st_mode),
                    S_ISREG(info.st_mode),
                    S_ISLNK(info.st_mode),
                    nanoseconds(info.st_ctim),
                    nanoseconds(info.st_mtim),
                    static_cast<uint64_t>(info.st_size),
                    static_cast<uint64_t>(info.st_dev),
                    static_cast<uint64_t>(info.st_ino)};
}

PathStatus pathStatus(const std::string& path, bool followLinks) {
  Result<PathStatus> status = statPath(path, followLinks);
  return status ? *status : PathStatus{};
}

Result<std::string> realPath(const std::string& path) {
  // Given no buffer, realpath allocates the result with malloc, so free must release it.
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                       &std::free);
  if (!resolved) return systemError("realpath", path, errno);
  return std::string(resolved.get());
}

std::string linkTarget(const std::string& path) {
  std::vector<char> buffer(256);
  for (;;) {
    ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (n < 0) return {};
    // readlink cuts a long target short without an error, so only a count below the buffer size
    // proves it whole: a target of 256 bytes fills the first buffer and is read again with 512.
    if (static_cast<size_t>(n) < buffer.size()) return std::string(buffer.data(), n);
    buffer.resize(buffer.size() * 2);
  }
}

int64_t wallClockNs() {
  struct timespec now;
  ::clock_gettime(CLOCK_REALTIME, &now);
  return nanoseconds(now);
}

}  // namespace qv::platform
