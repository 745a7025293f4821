#include "base/path.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(Paths, CleanParentBase) {
  EXPECT_EQ(cleanPath("/a/./b/../c//d/"), "/a/c/d");
  EXPECT_EQ(cleanPath("/.."), "/");
  EXPECT_EQ(cleanPath("../x/.."), "..");
  EXPECT_EQ(cleanPath("a\\b"), "a\\b");
  EXPECT_EQ(parentDir("/a/b"), "/a");
  EXPECT_EQ(parentDir("/a"), "/");
  EXPECT_EQ(parentDir("/"), "/");
  EXPECT_EQ(baseName("/a/b.test.ts"), "b.test.ts");
  EXPECT_EQ(joinPath("/a/", "b"), "/a/b");
}

}  // namespace
}  // namespace qv
