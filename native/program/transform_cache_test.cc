#include "program/transform_cache.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "base/path.h"
#include "platform/fake_disk.h"

namespace qv {
namespace {

class TransformCacheTest : public testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_CACHE_HOME", "/home/u/.cache", 1);
    options_.loader = "ts";
    options_.format = "esm";
    options_.target = "es2022";
    options_.sourcefile = "app.ts";
  }

  // The path of the one entry in the cache.
  std::string onlyEntry() {
    FakeDisk::Tree entries = disk_.snapshot(kDirectory);
    EXPECT_EQ(entries.size(), 1u);
    return entries.empty() ? kDirectory : joinPath(kDirectory, entries.begin()->first);
  }

  static constexpr const char* kDirectory = "/home/u/.cache/qv-runtime/transforms";
  FakeDisk disk_{"/home/u"};
  bundler::TransformOptions options_;
};

TEST_F(TransformCacheTest, HitsOnlyWhenEverythingMatches) {
  TransformCache cache = TransformCache::open(disk_);
  EXPECT_FALSE(cache.lookup("let a: number = 1;", options_));
  cache.store("let a: number = 1;", options_, "let a = 1;\n");
  EXPECT_EQ(cache.lookup("let a: number = 1;", options_), "let a = 1;\n");
  EXPECT_FALSE(cache.lookup("let a: number = 2;", options_));
  bundler::TransformOptions renamed = options_;
  renamed.sourcefile = "./app.ts";
  EXPECT_FALSE(cache.lookup("let a: number = 1;", renamed));
}

TEST_F(TransformCacheTest, AnEntryWhoseKeyDiffersIsAMiss) {
  TransformCache cache = TransformCache::open(disk_);
  cache.store("x", options_, "out");
  std::string entry = onlyEntry();
  // The same name holding another key, as after a hash collision, or a torn header.
  for (std::string text : {std::string("13\nother-key-13out"), std::string("garbage")}) {
    disk_.write(entry, text);
    EXPECT_FALSE(cache.lookup("x", options_)) << text;
  }
}

// Whatever stands in an entry's place that is no regular file is a miss,
// read neither to its end (a pipe nobody writes) nor without bound (a device).
TEST_F(TransformCacheTest, AnEntryThatIsNoRegularFileIsAMissNotARead) {
  TransformCache cache = TransformCache::open(disk_);
  cache.store("x", options_, "out");
  std::string entry = onlyEntry();
  disk_.makeSpecial("/dev/zero");
  for (std::string_view kind : {"pipe", "link to a device", "directory"}) {
    disk_.remove(entry);
    if (kind == "pipe") disk_.makeSpecial(entry);
    if (kind == "link to a device") disk_.makeLink(entry, "/dev/zero");
    if (kind == "directory") disk_.makeDirs(entry);
    EXPECT_FALSE(cache.lookup("x", options_)) << kind;
  }
}

}  // namespace
}  // namespace qv
