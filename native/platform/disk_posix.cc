/*
 * Implements the Disk interface on the real POSIX file system and hands it out as one shared
 * object through systemDisk(). Several calls forward to the platform and base/file helpers;
 * listing, making single and temporary directories, renaming and removing are done here. Those
 * steps report failure as a returned error built from the operation's name, the path and the
 * errno, which is why std::filesystem is called through its error_code overloads. The class keeps
 * no state between calls.
 */
#include "platform/disk.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "base/file.h"
#include "base/path.h"
#include "platform/system.h"

namespace qv {

namespace {

namespace fs = std::filesystem;

class SystemDisk final : public Disk {
 public:
  Result<platform::PathStatus> status(const std::string& path, Links links) override {
    return platform::statPath(path, links == Links::follow);
  }

  Result<std::string> realPath(const std::string& path) override {
    return platform::realPath(path);
  }

  std::string linkTarget(const std::string& path) override { return platform::linkTarget(path); }

  int64_t nowNs() override { return platform::wallClockNs(); }

  Result<std::string> readRegularFile(const std::string& path, size_t limit) override {
    return qv::readRegularFile(path, limit);
  }

  Result<std::vector<DirEntry>> listDir(const std::string& dir) override {
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec) return systemError("open", dir, ec.value());
    std::vector<DirEntry> entries;
    // A failed increment sets ec and turns the iterator into the end iterator, so the loop simply
    // stops. The check after the loop is what tells a read error from a complete listing.
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      std::string name = it->path().filename().string();
      // The kind comes with the directory's listing where the file system
      // gives it; only an entry without one is looked up.
      std::error_code statError;
      EntryKind kind = EntryKind::other;
      // Links must be ruled out first, because is_directory and is_regular_file follow them: a
      // link to a directory would otherwise be listed as a directory instead of other.
      if (!it->is_symlink(statError) && !statError) {
        if (it->is_directory(statError)) {
          kind = EntryKind::directory;
        } else if (!statError && it->is_regular_file(statError)) {
          kind = EntryKind::regular;
        }
      }
      // Each query runs only while statError is clear, so the first failure is the one still held
      // here.
      if (statError) {
        // An entry removed since the directory was read is simply gone.
        if (statError.value() == ENOENT) continue;
        return systemError("lstat", joinPath(dir, name), statError.value());
      }
      entries.push_back({std::move(name), kind});
    }
    if (ec) return systemError("read", dir, ec.value());
    return entries;
  }

  MaybeError publishFile(const std::string& target, std::string_view data,
                         std::string_view prefix) override {
    return qv::publishFile(target, data, prefix, 0644);
  }

  MaybeError makeDir(const std::string& path, unsigned mode) override {
    // The parent must exist, an existing path fails with EEXIST, and the process's umask may clear
    // bits of mode.
    if (::mkdir(path.c_str(), mode) != 0) return systemError("mkdir", path, errno);
    return std::nullopt;
  }

  MaybeError makeDirAll(const std::string& path, unsigned mode) override {
    return platform::makeDirAll(path, mode);
  }

  Result<std::string> makeTempDir(const std::string& dir, std::string_view prefix) override {
    std::string pattern = joinPath(dir, std::string(prefix) + "XXXXXX");
    // mkdtemp overwrites the six X characters in place, so it needs a writable, NUL-terminated
    // copy of the pattern; the finished name is read back from that buffer.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    // mkdtemp creates the directory exclusively with mode 0700.
    if (!::mkdtemp(buffer.data())) return systemError("mkdir", pattern, errno);
    return std::string(buffer.data());
  }

  MaybeError rename(const std::string& from, const std::string& to) override {
    if (::rename(from.c_str(), to.c_str()) != 0) {
      return systemError("rename", from + " " + to, errno);
    }
    return std::nullopt;
  }

  MaybeError removeAll(const std::string& path) override {
    std::error_code ec;
    // A missing path is not an error here, and a symbolic link is removed without touching its
    // target.
    fs::remove_all(path, ec);
    if (ec) return systemError("remove", path, ec.value());
    return std::nullopt;
  }
};

}  // namespace

Disk& systemDisk() {
  // Built on the first call, with thread-safe initialisation, and shared by later callers, who
  // must not delete it.
  static SystemDisk disk;
  return disk;
}

}  // namespace qv
