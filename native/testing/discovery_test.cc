/*
 * Checks the naming rule by itself, then the walk that applies it. The walk runs on a fake disk,
 * which also logs the directories it lists, so the tests can tell a directory that was skipped
 * from one that was read and gave nothing. A fault planted on one listing shows where the walk
 * ends.
 */
#include "testing/discovery.h"

#include <gtest/gtest.h>

#include "platform/fake_disk.h"

namespace qv {
namespace {

using Paths = std::vector<std::string>;

// Discovery walks "." on a fake disk, whose root is the current directory.
class DiscoverTests : public ::testing::Test {
 protected:
  // Creates each path: a directory when it ends in "/", else an empty file.
  void make(std::initializer_list<std::string> paths) {
    for (const std::string& path : paths) disk_.add(disk_.root(), {{path, ""}});
  }
  // The directories discovery listed, in order.
  Paths listed() const {
    Paths dirs;
    // Five characters are the "list " in front of each path: "list b/deep" becomes "b/deep".
    for (const std::string& line : disk_.log) dirs.push_back(line.substr(5));
    return dirs;
  }

  FakeDisk disk_{"/work/project"};
};

TEST(TestFileName, FollowsExtensionAndStemRule) {
  struct Case {
    const char* name;
    bool test;
  } cases[] = {
      {"app.test.ts", true},
      {"util.spec.mjs", true},
      {"view.test.tsx", true},
      {"a.test.js", true},
      {"a.test.cjs", true},
      {"a.test.mts", true},
      {"app.test.cts", true},
      {"app.spec.jsx", true},
      {".test.ts", true},
      {"app.test.d.ts", false},
      {"App.Test.ts", false},
      {"app.test.json", false},
      {"app.test.TS", false},
      {"app.ts", false},
      {"test.ts", false},
      {"apptest.ts", false},
      {"app.test", false},
      {"app.tests.ts", false},
      {"app.test.ts.bak", false},
      {"", false},
      {".ts", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isTestFileName(c.name), c.test) << c.name;
}

TEST_F(DiscoverTests, WalksDepthFirstInByteOrderAndSkipsHiddenAndBuildDirs) {
  make({"node_modules/n.test.ts", "z.test.ts", "b/", ".hidden/h.test.ts", "dist/d.test.ts",
        "a.test.ts", "B/upper.test.ts", "c.test.d.ts", "Dist/kept.test.ts", "notes.md",
        "b/c.spec.js", "b/deep/x.test.tsx", "b/.git/g.test.ts", "b/a.test.mjs"});
  // Both names pass the filter, yet neither is expected below, since a link and a pipe are not
  // regular files.
  disk_.makeLink("link.test.ts", "a.test.ts");
  disk_.makeSpecial("pipe.test.ts");

  auto found = discoverTests(disk_);
  ASSERT_TRUE(found.ok()) << found.error().text();
  // Capitals sort before small letters in bytes, so B and Dist precede a.test.ts. Dist is searched
  // because the skipped name "dist" matches only in its exact case.
  EXPECT_EQ(*found, (Paths{"B/upper.test.ts", "Dist/kept.test.ts", "a.test.ts", "b/a.test.mjs",
                           "b/c.spec.js", "b/deep/x.test.tsx", "z.test.ts"}));
  // Skipped directories are never even read.
  EXPECT_EQ(listed(), (Paths{".", "B", "Dist", "b", "b/deep"}));
}

TEST_F(DiscoverTests, FirstListingErrorStopsTheWalk) {
  make({"a.test.ts", "locked/", "m/m.test.ts"});
  // "m" sorts after "locked", so its absence from the listing shows that the walk ended at the
  // fault.
  disk_.faults = {"list locked"};

  auto found = discoverTests(disk_);
  ASSERT_FALSE(found.ok());
  EXPECT_EQ(found.error().text(), "list locked: Permission denied");
  EXPECT_EQ(listed(), (Paths{".", "locked"}));
}

}  // namespace
}  // namespace qv
