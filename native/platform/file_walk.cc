/*
 * Collects file paths by recursion into one shared vector, which walkFiles hands back only if no
 * directory failed to list.
 */
#include "platform/file_walk.h"

#include <algorithm>

#include "base/path.h"

namespace qv {

namespace {

// Asked of directories alone: a hidden regular file such as .env still goes to rules.wanted.
bool skipped(const WalkRules& rules, std::string_view name) {
  return name.starts_with('.') ||
         std::find(rules.skippedDirectories.begin(), rules.skippedDirectories.end(), name) !=
             rules.skippedDirectories.end();
}

MaybeError walk(Disk& disk, const std::string& dir, const WalkRules& rules,
                std::vector<std::string>& found) {
  auto entries = disk.listDir(dir);
  if (!entries) return entries.error();
  // Makes the result independent of the order the disk lists in. A directory's files come at its
  // name's place, so a/z.ts precedes a.ts, unlike in a sort of whole paths.
  std::sort(entries->begin(), entries->end(),
            [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  for (const DirEntry& entry : *entries) {
    std::string path = dir == "." ? entry.name : joinPath(dir, entry.name);
    if (entry.kind == EntryKind::directory) {
      if (skipped(rules, entry.name)) continue;
      if (MaybeError err = walk(disk, path, rules, found)) return err;
    } else if (entry.kind == EntryKind::regular && rules.wanted(entry.name)) {
      found.push_back(std::move(path));
    }
  }
  return std::nullopt;
}

}  // namespace

Result<std::vector<std::string>> walkFiles(Disk& disk, const std::string& dir,
                                           const WalkRules& rules) {
  std::vector<std::string> found;
  if (MaybeError err = walk(disk, dir, rules, found)) return *err;
  return found;
}

}  // namespace qv
