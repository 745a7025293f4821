#include "program/transform_cache.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "base/file.h"
#include "base/scratch_dir.h"

namespace qv {
namespace {

class TransformCacheTest : public testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_CACHE_HOME", cache_.path().c_str(), 1);
    options_.loader = "ts";
    options_.format = "esm";
    options_.target = "es2022";
    options_.sourcefile = "app.ts";
  }

  TestScratchDir cache_{"qv-transform-cache"};
  bundler::TransformOptions options_;
};

TEST_F(TransformCacheTest, HitsOnlyWhenEverythingMatches) {
  TransformCache cache = TransformCache::open();
  EXPECT_FALSE(cache.lookup("let a: number = 1;", options_));
  cache.store("let a: number = 1;", options_, "let a = 1;\n");
  EXPECT_EQ(cache.lookup("let a: number = 1;", options_), "let a = 1;\n");
  EXPECT_FALSE(cache.lookup("let a: number = 2;", options_));
  bundler::TransformOptions renamed = options_;
  renamed.sourcefile = "./app.ts";
  EXPECT_FALSE(cache.lookup("let a: number = 1;", renamed));
}

TEST_F(TransformCacheTest, AnEntryWhoseKeyDiffersIsAMiss) {
  TransformCache cache = TransformCache::open();
  cache.store("x", options_, "out");
  auto entries = std::filesystem::directory_iterator(cache_.path() + "/qv-runtime/transforms");
  std::string entry = entries->path().string();
  // The same name holding another key, as after a hash collision, or a torn header.
  for (std::string text : {std::string("13\nother-key-13out"), std::string("garbage")}) {
    ASSERT_FALSE(writeFile(entry, text));
    EXPECT_FALSE(cache.lookup("x", options_)) << text;
  }
}

// Whatever stands in an entry's place that is no regular file is a miss,
// read neither to its end (a pipe nobody writes) nor without bound (a device).
TEST_F(TransformCacheTest, AnEntryThatIsNoRegularFileIsAMissNotARead) {
  TransformCache cache = TransformCache::open();
  cache.store("x", options_, "out");
  auto entries = std::filesystem::directory_iterator(cache_.path() + "/qv-runtime/transforms");
  std::string entry = entries->path().string();
  for (std::string_view kind : {"fifo", "/dev/zero", "directory"}) {
    std::filesystem::remove_all(entry);
    if (kind == "fifo") {
      ASSERT_EQ(::mkfifo(entry.c_str(), 0644), 0);
    }
    if (kind == "/dev/zero") std::filesystem::create_symlink(kind, entry);
    if (kind == "directory") std::filesystem::create_directory(entry);
    EXPECT_FALSE(cache.lookup("x", options_)) << kind;
  }
}

}  // namespace
}  // namespace qv
