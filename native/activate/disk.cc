/*
 * Carries out the disk steps of an activation through the operating system and reports a failure
 * as an error naming the operation, the path and the system's reason. The methods share no state,
 * so their order is up to the caller.
 */
#include "activate/disk.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "base/file.h"
#include "base/path.h"
#include "platform/system.h"

namespace qv {

MaybeError SystemDisk::stat(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return systemError("stat", path, errno);
  return std::nullopt;
}

MaybeError SystemDisk::lstat(const std::string& path) {
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0) return systemError("lstat", path, errno);
  return std::nullopt;
}

MaybeError SystemDisk::makeDir(const std::string& path, unsigned mode) {
  // mkdir checks and creates in one step, so of two processes making the same directory only one
  // succeeds.
  if (::mkdir(path.c_str(), mode) != 0) return systemError("mkdir", path, errno);
  return std::nullopt;
}

MaybeError SystemDisk::makeDirAll(const std::string& path, unsigned mode) {
  return platform::makeDirAll(path, mode);
}

Result<std::string> SystemDisk::makeTempDir(const std::string& dir, std::string_view prefix) {
  std::string pattern = joinPath(dir, std::string(prefix) + "XXXXXX");
  std::vector<char> buffer(pattern.begin(), pattern.end());
  // mkdtemp writes the chosen suffix over the X's, so it needs a writable, null-terminated copy;
  // pattern stays intact for the error text.
  buffer.push_back('\0');
  // mkdtemp creates the directory exclusively with mode 0700.
  if (!::mkdtemp(buffer.data())) return systemError("mkdir", pattern, errno);
  return std::string(buffer.data());
}

MaybeError SystemDisk::rename(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) {
    return systemError("rename", from + " " + to, errno);
  }
  return std::nullopt;
}

MaybeError SystemDisk::removeAll(const std::string& path) {
  std::error_code ec;
  // The error_code overload reports failures without throwing.
  std::filesystem::remove_all(path, ec);
  if (ec) return systemError("remove", path, ec.value());
  return std::nullopt;
}

}  // namespace qv
