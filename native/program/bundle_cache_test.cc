#include "program/bundle_cache.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "base/file.h"
#include "base/scratch_dir.h"
#include "platform/path_status.h"
#include "program/input_fingerprint.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

class BundleCacheTest : public testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_CACHE_HOME", cache_.path().c_str(), 1);
    project_.write("app.js", "console.log(1);\n");
    options_.bundle = true;
    options_.entryPoints = {project_.path() + "/app.js"};
    options_.sourcemap = "inline";
    options_.workingDir = project_.path();
    result_.metafile = R"({"inputs": {"app.js": {"bytes": 16, "imports": []}}})";
    result_.outputFiles = {{"<stdout>", "console.log(1);\n//# sourceMappingURL=x\n"}};
  }

  // A build start long after the project's files were written.
  BuildStart settledStart() const { return {platform::wallClockNs() + kSettledNs + 1, {}}; }

  BundleCache open(const bundler::BuildOptions& options) const {
    return BundleCache::open("run app.js", options, {});
  }

  TestScratchDir cache_{"qv-bundle-cache"};
  TestScratchDir project_{"qv-bundle-project"};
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
  EXPECT_FALSE(BundleCache::open("run ./app.js", options_, {}).lookup());

  project_.write("app.js", "console.log(2);\n");
  EXPECT_FALSE(cache.lookup());
}

TEST_F(BundleCacheTest, KeepsNothingFromBuildsWithWarningsOrUnsettledFiles) {
  BundleCache cache = open(options_);
  bundler::BuildResult warned = result_;
  warned.warnings.push_back({"duplicate key", {}});
  cache.store(warned, settledStart());
  EXPECT_FALSE(cache.lookup());
  cache.store(result_, cache.beginBuild());
  EXPECT_FALSE(cache.lookup());
}

// Whatever stands in an entry's place that is no regular file is a miss,
// read neither to its end (a pipe nobody writes) nor without bound (a device).
TEST_F(BundleCacheTest, AnEntryThatIsNoRegularFileIsAMissNotARead) {
  BundleCache cache = open(options_);
  cache.store(result_, settledStart());
  ASSERT_TRUE(cache.lookup());
  std::string entry = fs::directory_iterator(cache.directory())->path().string();
  for (std::string_view kind : {"fifo", "/dev/zero", "directory"}) {
    fs::remove_all(entry);
    if (kind == "fifo") {
      ASSERT_EQ(::mkfifo(entry.c_str(), 0644), 0);
    }
    if (kind == "/dev/zero") fs::create_symlink(kind, entry);
    if (kind == "directory") fs::create_directory(entry);
    EXPECT_FALSE(cache.lookup()) << kind;
  }
}

TEST_F(BundleCacheTest, KeepsAtMostThirtyTwoEntries) {
  for (int i = 0; i < 40; ++i) {
    bundler::BuildOptions options = options_;
    options.target = "es" + std::to_string(2000 + i);
    open(options).store(result_, settledStart());
  }
  size_t entries = 0;
  for (const auto& entry : fs::directory_iterator(open(options_).directory())) {
    (void)entry;
    ++entries;
  }
  EXPECT_EQ(entries, 32u);
}

}  // namespace
}  // namespace qv
