#include "base/file.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "base/scratch_dir.h"

namespace qv {
namespace {

TEST(Files, PublishReplacesAtomicallyAndLeavesNoTemporary) {
  TestScratchDir scratch("qv-publish");
  const std::string& dir = scratch.path();
  std::string target = dir + "/out.txt";
  ASSERT_FALSE(writeFile(target, "old"));
  ASSERT_FALSE(publishFile(target, "new", ".tmp-"));
  EXPECT_EQ(*readFile(target), "new");
  EXPECT_TRUE(publishFile(dir + "/missing/x", "data", ".tmp-").has_value());
  auto listing = std::system(("test $(ls -A " + dir + " | wc -l) -eq 1").c_str());
  EXPECT_EQ(listing, 0);
}

}  // namespace
}  // namespace qv
