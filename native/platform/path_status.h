// What a build cache needs to know about paths beyond their contents: whether
// and as what they exist, when they last changed, and where links lead.
#pragma once

#include <cstdint>
#include <string>

#include "base/error.h"

namespace qv::platform {

struct PathStatus {
  bool exists = false;
  bool directory = false;
  bool regular = false;
  bool link = false;      // a symbolic link, when links were not followed
  int64_t changedNs = 0;  // the status change time: set by the system on every change
  int64_t modifiedNs = 0;
  uint64_t size = 0;
  uint64_t device = 0;  // with inode, which file this is
  uint64_t inode = 0;
};

// The status of path, following symbolic links unless followLinks is false;
// errors read "stat path: reason" ("lstat" when links are not followed).
Result<PathStatus> statPath(const std::string& path, bool followLinks);

// The same with any failure shown as a path that does not exist.
PathStatus pathStatus(const std::string& path, bool followLinks = true);

// The absolute path of path with every symbolic link resolved; the error
// reads "realpath <path>: <reason>".
Result<std::string> realPath(const std::string& path);

// The target that the symbolic link at path holds; empty when path is no link.
std::string linkTarget(const std::string& path);

// The current time on the clock that status change times are taken from.
int64_t wallClockNs();

}  // namespace qv::platform
