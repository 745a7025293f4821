/*
 * Decides by name alone which files are tests, and hands that rule to the directory walk as its
 * filter.
 */
#include "testing/discovery.h"

#include "base/source_files.h"
#include "platform/file_walk.h"

namespace qv {

bool isTestFileName(std::string_view name) {
  std::string_view extension = extensionOf(name);
  if (!isSourceExtension(extension)) return false;
  // "a.test.ts" leaves "a.test", which passes; "test.ts" leaves "test", which lacks the dot.
  std::string_view stem = name.substr(0, name.size() - extension.size());
  return stem.ends_with(".test") || stem.ends_with(".spec");
}

Result<std::vector<std::string>> discoverTests(Disk& disk) {
  // Hidden, dependency and build output directories are not searched.
  return walkFiles(disk, ".", {{"node_modules", "dist"}, isTestFileName});
}

Result<std::vector<std::string>> discoverTests() { return discoverTests(systemDisk()); }

}  // namespace qv
