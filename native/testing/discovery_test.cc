#include "testing/discovery.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <map>

namespace qv {
namespace {

using Paths = std::vector<std::string>;

// A directory tree in memory: directory path -> its entries, or an error.
class FakeLister final : public DirectoryLister {
 public:
  std::map<std::string, std::vector<DirEntry>> dirs;
  std::map<std::string, std::string> failures;
  mutable Paths listed;

  Result<std::vector<DirEntry>> list(const std::string& dir) const override {
    listed.push_back(dir);
    if (auto failure = failures.find(dir); failure != failures.end()) {
      return Error(failure->second);
    }
    return dirs.at(dir);
  }
};

DirEntry file(std::string name) { return {std::move(name), EntryKind::regular}; }
DirEntry dir(std::string name) { return {std::move(name), EntryKind::directory}; }
DirEntry other(std::string name) { return {std::move(name), EntryKind::other}; }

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

TEST(DiscoverTests, WalksDepthFirstInByteOrderAndSkipsHiddenAndBuildDirs) {
  FakeLister fs;
  fs.dirs["."] = {dir("node_modules"),   file("z.test.ts"), dir("b"),        dir(".hidden"),
                  dir("dist"),           file("a.test.ts"), dir("B"),        file("c.test.d.ts"),
                  other("link.test.ts"), dir("Dist"),       file("notes.md")};
  fs.dirs["b"] = {file("c.spec.js"), dir("deep"), dir(".git"), file("a.test.mjs")};
  fs.dirs["b/deep"] = {file("x.test.tsx")};
  fs.dirs["B"] = {file("upper.test.ts")};
  fs.dirs["Dist"] = {file("kept.test.ts")};

  auto found = discoverTests(fs);
  ASSERT_TRUE(found.ok()) << found.error().text();
  EXPECT_EQ(*found, (Paths{"B/upper.test.ts", "Dist/kept.test.ts", "a.test.ts", "b/a.test.mjs",
                           "b/c.spec.js", "b/deep/x.test.tsx", "z.test.ts"}));
  // Skipped directories are never even read.
  EXPECT_EQ(fs.listed, (Paths{".", "B", "Dist", "b", "b/deep"}));
}

TEST(DiscoverTests, FirstListingErrorStopsTheWalk) {
  FakeLister fs;
  fs.dirs["."] = {file("a.test.ts"), dir("locked"), dir("m")};
  fs.failures["locked"] = "open locked: Permission denied";
  fs.dirs["m"] = {file("m.test.ts")};

  auto found = discoverTests(fs);
  ASSERT_FALSE(found.ok());
  EXPECT_EQ(found.error().text(), "open locked: Permission denied");
  EXPECT_EQ(fs.listed, (Paths{".", "locked"}));
}

// The disk lister reports kinds without following links, and its errors name the path.
class DiskListerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qv-discovery-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(root_); }
  std::string at(const std::string& name) const { return root_ + "/" + name; }
  std::string root_;
};

TEST_F(DiskListerTest, ReportsKindsWithoutFollowingLinks) {
  namespace fs = std::filesystem;
  fs::create_directory(at("sub"));
  {
    FILE* f = std::fopen(at("a.test.ts").c_str(), "w");
    std::fclose(f);
  }
  fs::create_symlink("a.test.ts", at("link.test.ts"));
  fs::create_directory_symlink("sub", at("dirlink"));
  ASSERT_EQ(mkfifo(at("pipe.test.ts").c_str(), 0644), 0);

  auto entries = diskLister().list(root_);
  ASSERT_TRUE(entries.ok()) << entries.error().text();
  std::map<std::string, EntryKind> kinds;
  for (const DirEntry& e : *entries) kinds[e.name] = e.kind;
  EXPECT_EQ(kinds, (std::map<std::string, EntryKind>{{"a.test.ts", EntryKind::regular},
                                                     {"dirlink", EntryKind::other},
                                                     {"link.test.ts", EntryKind::other},
                                                     {"pipe.test.ts", EntryKind::other},
                                                     {"sub", EntryKind::directory}}));

  auto missing = diskLister().list(at("nope"));
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().text(), "open " + at("nope") + ": No such file or directory");
  EXPECT_TRUE(missing.error().isNotExist());
}

}  // namespace
}  // namespace qv
