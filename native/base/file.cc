#include "base/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>

#include "base/file_descriptor.h"

namespace qv {

Error systemError(std::string_view op, std::string_view path, int sys_errno) {
  // An empty path keeps its place: "mkdir : No such file or directory".
  std::string text(op);
  text += ' ';
  text += path;
  text += ": ";
  text += std::strerror(sys_errno);
  return Error(std::move(text), sys_errno);
}

Error systemError(std::string_view op, int sys_errno) {
  return Error(std::string(op) + ": " + std::strerror(sys_errno), sys_errno);
}

namespace {

// open(2) for a path held in full: the system would read a path only up to a
// NUL and so open another file, hence a path holding one fails with EINVAL.
int openPath(const std::string& path, int flags, mode_t mode = 0) {
  if (path.find('\0') != std::string::npos) {
    errno = EINVAL;
    return -1;
  }
  return ::open(path.c_str(), flags, mode);
}

}  // namespace

MaybeError writeAll(int fd, std::string_view data, std::string_view path) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return systemError("write", path, errno);
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return std::nullopt;
}

Result<std::string> readAll(int fd, const std::string& path, size_t limit) {
  std::string data;
  char buffer[65536];
  while (data.size() < limit) {
    ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, limit - data.size()));
    if (n < 0) {
      if (errno == EINTR) continue;
      return systemError("read", path, errno);
    }
    if (n == 0) break;
    data.append(buffer, static_cast<size_t>(n));
  }
  return data;
}

Result<std::string> readFile(const std::string& path) {
  FileDescriptor fd(openPath(path, O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return systemError("open", path, errno);
  return readAll(fd.get(), path);
}

Result<std::string> readRegularFile(const std::string& path, size_t limit) {
  auto notRegular = [&] { return Error("open " + path + ": not a regular file"); };
  // Looked at before opening, so that no device is opened; checked again on
  // the open file, which a rename in between cannot change.
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return systemError("stat", path, errno);
  if (!S_ISREG(info.st_mode)) return notRegular();
  // Non-blocking, so that a named pipe put there in between cannot hold the open.
  FileDescriptor fd(openPath(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) return systemError("open", path, errno);
  if (::fstat(fd.get(), &info) != 0) return systemError("stat", path, errno);
  if (!S_ISREG(info.st_mode)) return notRegular();
  return readAll(fd.get(), path, limit == SIZE_MAX ? limit : limit + 1);
}

MaybeError writeFile(const std::string& path, std::string_view data, unsigned mode) {
  FileDescriptor fd(openPath(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode));
  if (fd.get() < 0) return systemError("open", path, errno);
  if (auto err = writeAll(fd.get(), data, path)) return err;
  if (fd.close() != 0) return systemError("close", path, errno);
  return std::nullopt;
}

MaybeError publishFile(const std::string& target, std::string_view data, std::string_view prefix,
                       unsigned mode, const PublishCheck& beforeRename) {
  size_t slash = target.rfind('/');
  std::string dir = slash == std::string::npos ? "." : target.substr(0, slash == 0 ? 1 : slash);
  std::random_device random;
  std::string temp;
  int raw = -1;
  for (int attempt = 0; attempt < 100 && raw < 0; ++attempt) {
    temp = dir + "/" + std::string(prefix) + std::to_string(random());
    raw = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (raw < 0 && errno != EEXIST) return systemError("open", temp, errno);
  }
  if (raw < 0) return systemError("open", temp, EEXIST);
  FileDescriptor fd(raw);
  MaybeError err;
  if (::fchmod(fd.get(), mode) != 0) err = systemError("chmod", temp, errno);
  if (!err) err = writeAll(fd.get(), data, temp);
  if (fd.close() != 0 && !err) err = systemError("close", temp, errno);
  if (!err && beforeRename) err = beforeRename();
  if (!err && ::rename(temp.c_str(), target.c_str()) != 0) {
    err = systemError("rename", temp + " " + target, errno);
  }
  if (err) ::unlink(temp.c_str());
  return err;
}

}  // namespace qv
