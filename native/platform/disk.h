// The file-system operations that commands perform step by step, behind one
// narrow interface so that tests can watch every call and make any one fail.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace qv {

enum class EntryKind { regular, directory, other };

struct DirEntry {
  std::string name;
  EntryKind kind;  // of the entry itself: a symbolic link is `other`
};

class Disk {
 public:
  virtual ~Disk() = default;

  // The entries of one directory, in any order, without following symbolic
  // links; errors read "open dir: reason".
  virtual Result<std::vector<DirEntry>> listDir(const std::string& dir) = 0;
  // Status of path, following symbolic links; only the failure matters.
  virtual MaybeError stat(const std::string& path) = 0;
  // Status of path itself, a symbolic link included; only the failure matters.
  virtual MaybeError lstat(const std::string& path) = 0;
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
