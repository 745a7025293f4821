/*
 * Pins the results of the path functions, including roots, excess ".." and repeated separators.
 */
#include "base/path.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(Paths, CleanParentBase) {
  EXPECT_EQ(cleanPath("/a/./b/../c//d/"), "/a/c/d");
  EXPECT_EQ(cleanPath("/.."), "/");
  EXPECT_EQ(cleanPath("../x/.."), "..");
  // A backslash is an ordinary character here, so nothing is split.
  EXPECT_EQ(cleanPath("a\\b"), "a\\b");
  EXPECT_EQ(parentDir("/a/b"), "/a");
  EXPECT_EQ(parentDir("/a"), "/");
  EXPECT_EQ(parentDir("/"), "/");
  EXPECT_EQ(baseName("/a/b.test.ts"), "b.test.ts");
  // The slash already there is not doubled.
  EXPECT_EQ(joinPath("/a/", "b"), "/a/b");
  EXPECT_EQ(resolvePath("/w/p", "../lib/./x.js"), "/w/lib/x.js");
  EXPECT_EQ(resolvePath("/w/p", "/abs//y.js"), "/abs/y.js");
}

}  // namespace
}  // namespace qv
