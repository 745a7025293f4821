// The file system as the build caches, test discovery and activation reach it:
// one narrow interface, so that their logic runs in tests on the in-memory
// fake of platform/fake_disk.h, which can also make any one call fail. Errors
// take the project's one form, "op path: message".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "platform/path_status.h"

namespace qv {

enum class EntryKind { regular, directory, other };

struct DirEntry {
  std::string name;
  EntryKind kind;  // of the entry itself: a symbolic link is `other`
};

// Whether an operation on a symbolic link acts on the link or on where it leads.
enum class Links { follow, noFollow };

class Disk {
 public:
  virtual ~Disk() = default;

  // Status

  // The status of path; errors read "stat path: reason", or "lstat path:
  // reason" when links are not followed.
  virtual Result<platform::PathStatus> status(const std::string& path, Links links) = 0;
  // The absolute path of path with every symbolic link resolved; errors read
  // "realpath path: reason".
  virtual Result<std::string> realPath(const std::string& path) = 0;
  // The target that the symbolic link at path holds; empty when path is no link.
  virtual std::string linkTarget(const std::string& path) = 0;
  // The current time on the clock that status change times are taken from.
  virtual int64_t nowNs() = 0;

  // Reading

  // The contents of path when it is a regular file (after following links):
  // anything else fails without being read ("open path: not a regular
  // file", with no errno). At most limit + 1 bytes are read, so that an
  // oversized file shows as such.
  virtual Result<std::string> readRegularFile(const std::string& path, size_t limit) = 0;
  // The entries of one directory, in any order, without following symbolic
  // links; errors read "open dir: reason".
  virtual Result<std::vector<DirEntry>> listDir(const std::string& dir) = 0;

  // Changing

  // Writes data to a new temporary file beside target, named prefix and a
  // random number, then renames it over target (mode 0644): readers see the
  // old file or the new one, never a part.
  virtual MaybeError publishFile(const std::string& target, std::string_view data,
                                 std::string_view prefix) = 0;
  // Creates one directory; fails when anything of that name exists.
  virtual MaybeError makeDir(const std::string& path, unsigned mode) = 0;
  // Creates a directory and every missing ancestor.
  virtual MaybeError makeDirAll(const std::string& path, unsigned mode) = 0;
  // Creates a new owner-only directory in dir named prefix plus a random suffix.
  virtual Result<std::string> makeTempDir(const std::string& dir, std::string_view prefix) = 0;
  // Renames from to to, replacing to where the platform allows it.
  virtual MaybeError rename(const std::string& from, const std::string& to) = 0;
  // Removes path and everything below it without following symbolic links;
  // a path that does not exist counts as removed.
  virtual MaybeError removeAll(const std::string& path) = 0;
};

// The operating system's file system.
Disk& systemDisk();

}  // namespace qv
