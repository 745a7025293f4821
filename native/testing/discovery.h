// Finding test files by name under the current directory.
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

// Lists the entries of one directory, in any order, without following symbolic
// links. The walk depends only on this, so it can be tested without a disk.
class DirectoryLister {
 public:
  virtual ~DirectoryLister() = default;
  virtual Result<std::vector<DirEntry>> list(const std::string& dir) const = 0;
};

// The lister over the real file system; errors read "open dir: reason".
const DirectoryLister& diskLister();

// Whether a file name has a script extension and a stem ending in ".test" or ".spec".
bool isTestFileName(std::string_view name);

// Walks "." depth first, entries in byte order of their names, and returns the
// paths of the regular test files relative to it. The first error stops the walk.
Result<std::vector<std::string>> discoverTests(const DirectoryLister& lister);
Result<std::vector<std::string>> discoverTests();

}  // namespace qv
