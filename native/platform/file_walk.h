// Walking a source tree through the disk seam: the rules of what is skipped
// and what is found are the caller's.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "platform/disk.h"

namespace qv {

struct WalkRules {
  // Directories below the start that are not entered, by name; hidden ones
  // (".name") never are. The start is walked whatever its name.
  std::vector<std::string_view> skippedDirectories;
  // Whether a regular file, by name, is one the walk finds.
  std::function<bool(std::string_view name)> wanted;
};

// Walks dir depth first, entries in byte order of their names, and returns the
// paths of the regular files wanted: joined to dir, or bare names when dir is
// ".". Symbolic links are neither followed nor found. The first error stops
// the walk.
Result<std::vector<std::string>> walkFiles(Disk& disk, const std::string& dir,
                                           const WalkRules& rules);

}  // namespace qv
