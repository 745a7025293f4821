#include "program/bundle_cache.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "base/path.h"
#include "platform/fake_disk.h"
#include "program/input_fingerprint.h"

namespace qv {
namespace {

// A project and the user's cache on a fake disk.
class BundleCacheTest : public testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_CACHE_HOME", "/home/u/.cache", 1);
    disk_.write("app.js", "console.log(1);\n");
    options_.bundle = true;
    options_.entryPoints = {disk_.root() + "/app.js"};
    options_.sourcemap = "inline";
    options_.workingDir = disk_.root();
    result_.metafile = R"({"inputs": {"app.js": {"bytes": 16, "imports": []}}})";
    result_.outputFiles = {{"<stdout>", "console.log(1);\n//# sourceMappingURL=x\n"}};
  }

  // A build start once the project's files have settled.
  BuildStart settledStart() {
    disk_.advance(kSettledNs);
    return {disk_.nowNs(), {}};
  }

  BundleCache open(const bundler::BuildOptions& options,
                   const std::string& purpose = "run app.js") {
    return BundleCache::open(purpose, options, {}, {}, disk_);
  }

  // The cache's entries, by name.
  std::vector<std::string> entries() {
    std::vector<std::string> names;
    for (const auto& [name, contents] : disk_.snapshot(open(options_).directory()))
      names.push_back(name);
    return names;
  }

  FakeDisk disk_{"/home/u/app"};
  bundler::BuildOptions options_;
  bundler::BuildResult result_;
};

TEST_F(BundleCacheTest, HitsOnlyOnTheSameBuildOfUnchangedFiles) {
  BundleCache cache = open(options_);
  EXPECT_FALSE(cache.lookup());
  cache.store(result_, settledStart());
  auto cached = cache.lookup();
  ASSERT_TRUE(cached);
  ASSERT_EQ(cached->size(), 1u);
  EXPECT_EQ(cached->front().path, "<stdout>");
  EXPECT_EQ(cached->front().contents, result_.outputFiles.front().contents);

  bundler::BuildOptions other = options_;
  other.target = "es2020";
  EXPECT_FALSE(open(other).lookup());
  EXPECT_FALSE(open(options_, "run ./app.js").lookup());

  disk_.write("app.js", "console.log(2);\n");
  EXPECT_FALSE(cache.lookup());
}

TEST_F(BundleCacheTest, KeepsNothingFromBuildsWithWarningsOrUnsettledFiles) {
  BundleCache cache = open(options_);
  bundler::BuildResult warned = result_;
  warned.warnings.push_back({"duplicate key", {}});
  cache.store(warned, settledStart());
  EXPECT_FALSE(cache.lookup());
  // Written just before the build began: the build may have read either text.
  disk_.write("app.js", "console.log(1);\n");
  cache.store(result_, cache.beginBuild());
  EXPECT_FALSE(cache.lookup());
  cache.store(result_, settledStart());
  EXPECT_TRUE(cache.lookup());
}

// Whatever stands in an entry's place that is no regular file is a miss,
// read neither to its end (a pipe nobody writes) nor without bound (a device).
TEST_F(BundleCacheTest, AnEntryThatIsNoRegularFileIsAMissNotARead) {
  BundleCache cache = open(options_);
  cache.store(result_, settledStart());
  ASSERT_TRUE(cache.lookup());
  ASSERT_EQ(entries().size(), 1u);
  std::string entry = joinPath(cache.directory(), entries().front());
  disk_.makeSpecial("/dev/zero");
  for (std::string_view kind : {"pipe", "link to a device", "directory"}) {
    disk_.remove(entry);
    if (kind == "pipe") disk_.makeSpecial(entry);
    if (kind == "link to a device") disk_.makeLink(entry, "/dev/zero");
    if (kind == "directory") disk_.makeDirs(entry);
    EXPECT_FALSE(cache.lookup()) << kind;
  }
}

TEST_F(BundleCacheTest, KeepsAtMostThirtyTwoEntries) {
  for (int i = 0; i < 40; ++i) {
    bundler::BuildOptions options = options_;
    options.target = "es" + std::to_string(2000 + i);
    open(options).store(result_, settledStart());
  }
  EXPECT_EQ(entries().size(), 32u);
  // The oldest went first.
  for (int i : {0, 7, 8, 39}) {
    bundler::BuildOptions options = options_;
    options.target = "es" + std::to_string(2000 + i);
    EXPECT_EQ(open(options).lookup().has_value(), i >= 8) << options.target;
  }
}

// Slots written many at once, on a shelf of their own: pruned once, to the
// shelf's capacity, the oldest first; the programs' shelf keeps its slots.
TEST_F(BundleCacheTest, AShelfKeepsItsOwnCapacityWhenPrunedAfterItsWrites) {
  open(options_).store(result_, settledStart());
  auto inputs = bundler::readMetafileInputs(result_.metafile);
  ASSERT_TRUE(inputs);
  constexpr BundleShelf kSmall{"bundles/small", 3};
  auto slot = [&](int i) {
    bundler::BuildOptions options = options_;
    options.target = "es" + std::to_string(2000 + i);
    return BundleCache::open("test", options, {}, {}, disk_, kSmall);
  };
  for (int i = 0; i < 5; ++i) {
    BundleCache cache = slot(i);
    auto fingerprint = cache.fingerprint(result_, *inputs, settledStart());
    ASSERT_TRUE(fingerprint);
    EXPECT_TRUE(cache.write(*fingerprint, result_.outputFiles));
  }
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(slot(i).lookup()) << i;
  slot(0).prune();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(slot(i).lookup().has_value(), i >= 2) << i;
  EXPECT_TRUE(open(options_).lookup());
}

}  // namespace
}  // namespace qv
