/*
 * Checks the system disk's directory listing against a real scratch directory: the kind reported
 * for each sort of entry, and the error for a directory that does not exist.
 */
#include "platform/disk.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>

#include "base/scratch_dir.h"

namespace qv {
namespace {

TEST(SystemDisk, ListsKindsWithoutFollowingLinks) {
  namespace fs = std::filesystem;
  TestScratchDir scratch("qv-disk");
  scratch.make("sub");
  std::string file = scratch.write("a.test.ts", "");
  // Relative targets resolve from the directory holding the link. Both links lead to something
  // real, so a listing that followed them would answer regular and directory instead of other.
  fs::create_symlink("a.test.ts", scratch.path() + "/link.test.ts");
  fs::create_directory_symlink("sub", scratch.path() + "/dirlink");
  ASSERT_EQ(mkfifo((scratch.path() + "/pipe.test.ts").c_str(), 0644), 0);

  auto entries = systemDisk().listDir(scratch.path());
  ASSERT_TRUE(entries.ok()) << entries.error().text();
  // Directory iteration has no fixed order, so the entries are compared as a map keyed by name.
  std::map<std::string, EntryKind> kinds;
  for (const DirEntry& e : *entries) kinds[e.name] = e.kind;
  EXPECT_EQ(kinds, (std::map<std::string, EntryKind>{{"a.test.ts", EntryKind::regular},
                                                     {"dirlink", EntryKind::other},
                                                     {"link.test.ts", EntryKind::other},
                                                     {"pipe.test.ts", EntryKind::other},
                                                     {"sub", EntryKind::directory}}));

  std::string missing = scratch.path() + "/nope";
  auto listing = systemDisk().listDir(missing);
  ASSERT_FALSE(listing.ok());
  EXPECT_EQ(listing.error().text(), "open " + missing + ": No such file or directory");
  EXPECT_TRUE(listing.error().isNotExist());
}

}  // namespace
}  // namespace qv
