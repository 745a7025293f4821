/*
 * Keeps bytes in a temporary file that has no name in the file system, so the kernel frees it once
 * its descriptor is closed. create opens the file, append writes at the end that size_ records and
 * returns the offset, and read takes such an offset back. Both pass explicit positions to the
 * kernel, so a read does not disturb where the next append goes. The object owns the descriptor,
 * and fd_ is -1 once it has been moved from.
 */
#include "platform/unnamed_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "base/file.h"

namespace qv::platform {

namespace {

constexpr std::string_view kName = "unnamed temporary file";

std::string temporaryDir() {
  const char* dir = ::getenv("TMPDIR");
  return dir && *dir ? dir : "/tmp";
}

}  // namespace

Result<UnnamedFile> UnnamedFile::create() {
  std::string dir = temporaryDir();
  int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    // A file system without unnamed files: a named one, unlinked at once.
    std::string pattern = dir + "/qv-held-XXXXXX";
    fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    // mkostemp has replaced the X's in pattern with the name it chose, so this removes that very
    // file; the open descriptor keeps it usable.
    if (fd >= 0) ::unlink(pattern.c_str());
  }
  if (fd < 0) return systemError("open", dir, errno);
  return UnnamedFile(fd);
}

UnnamedFile::UnnamedFile(UnnamedFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(other.size_) {}

UnnamedFile& UnnamedFile::operator=(UnnamedFile&& other) noexcept {
  if (this != &other) {
    // The file held so far is closed first, or its descriptor would leak. The self-assignment
    // check keeps this from closing the one about to be taken.
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    size_ = other.size_;
  }
  return *this;
}

UnnamedFile::~UnnamedFile() {
  if (fd_ >= 0) ::close(fd_);
}

Result<uint64_t> UnnamedFile::append(std::string_view data) {
  uint64_t offset = size_;
  for (size_t done = 0; done < data.size();) {
    // pwrite may take fewer bytes than asked: if 4 of 10 are written, the next round writes the
    // other 6 at offset + 4.
    ssize_t n =
        ::pwrite(fd_, data.data() + done, data.size() - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    // A part written before a failure is overwritten by the next append.
    if (n < 0) return systemError("write", kName, errno);
    done += static_cast<size_t>(n);
  }
  // Moves the end forward once all of data is written. Empty data writes nothing and returns the
  // current end.
  size_ += data.size();
  return offset;
}

Result<std::string> UnnamedFile::read(uint64_t offset, size_t size) const {
  std::string data(size, '\0');
  for (size_t done = 0; done < size;) {
    ssize_t n = ::pread(fd_, data.data() + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return systemError("read", kName, errno);
    // pread gives 0 at the end of the file; without this check a range past the end would loop
    // forever.
    if (n == 0) return Error("read " + std::string(kName) + ": unexpected end");
    done += static_cast<size_t>(n);
  }
  return data;
}

}  // namespace qv::platform
