#include "testing/discovery.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "base/scratch_dir.h"
#include "platform/faulty_disk.h"

namespace qv {
namespace {

using Paths = std::vector<std::string>;

// Runs a test inside a scratch directory, which discovery walks as ".".
class DiscoverTests : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(scratch_.path());
    disk_.reset(scratch_.path());
  }
  void TearDown() override { std::filesystem::current_path(previous_); }

  // Creates each path: a directory when it ends in "/", else an empty file.
  void make(std::initializer_list<std::string> paths) {
    for (const std::string& path : paths) {
      if (path.ends_with("/")) {
        scratch_.make(path);
      } else {
        scratch_.write(path, "");
      }
    }
  }
  // The directories discovery listed, in order.
  Paths listed() const {
    Paths dirs;
    for (const std::string& line : disk_.log) dirs.push_back(line.substr(5));
    return dirs;
  }

  TestScratchDir scratch_{"qv-discovery"};
  std::filesystem::path previous_;
  FaultyDisk disk_;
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
  std::filesystem::create_symlink("a.test.ts", "link.test.ts");
  ASSERT_EQ(mkfifo("pipe.test.ts", 0644), 0);

  auto found = discoverTests(disk_);
  ASSERT_TRUE(found.ok()) << found.error().text();
  EXPECT_EQ(*found, (Paths{"B/upper.test.ts", "Dist/kept.test.ts", "a.test.ts", "b/a.test.mjs",
                           "b/c.spec.js", "b/deep/x.test.tsx", "z.test.ts"}));
  // Skipped directories are never even read.
  EXPECT_EQ(listed(), (Paths{".", "B", "Dist", "b", "b/deep"}));
}

TEST_F(DiscoverTests, FirstListingErrorStopsTheWalk) {
  make({"a.test.ts", "locked/", "m/m.test.ts"});
  disk_.faults = {"list locked"};

  auto found = discoverTests(disk_);
  ASSERT_FALSE(found.ok());
  EXPECT_EQ(found.error().text(), "list locked: Permission denied");
  EXPECT_EQ(listed(), (Paths{".", "locked"}));
}

}  // namespace
}  // namespace qv
