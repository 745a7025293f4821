/*
 * Runs applyFormat on real files in a scratch directory: a rewrite that succeeds, a file whose
 * text is not the expected one, targets of the wrong kind and a missing target. The tests check
 * the returned error and then that no temporary file stayed behind.
 */
#include "language/apply_format.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "base/file.h"
#include "base/scratch_dir.h"

namespace qv {
namespace {

// Names in dir that a rewrite left behind.
std::vector<std::string> leftovers(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::string name = entry.path().filename().string();
    // Must match the prefix applyFormat passes to publishFile; otherwise the list is empty
    // whatever was left behind.
    if (name.starts_with(".qv-fmt-")) names.push_back(name);
  }
  return names;
}

mode_t modeOf(const std::string& path) {
  struct stat status;
  EXPECT_EQ(::stat(path.c_str(), &status), 0);
  return status.st_mode & 0777;
}

TEST(ApplyFormat, ReplacesTheTextAndKeepsThePermissionBits) {
  TestScratchDir scratch;
  std::string file = scratch.write("a.ts", "let  a\r\n");
  // An unusual mode, so a replacement file created with default bits would be noticed.
  ASSERT_EQ(::chmod(file.c_str(), 0751), 0);
  EXPECT_FALSE(applyFormat(file, "let  a\r\n", "let a\r\n"));
  EXPECT_EQ(*readFile(file), "let a\r\n");
  EXPECT_EQ(modeOf(file), 0751u);
  EXPECT_TRUE(leftovers(scratch.path()).empty());
}

TEST(ApplyFormat, AChangeMadeMeanwhileWins) {
  TestScratchDir scratch;
  // The file already differs from the "before" text passed below, as if edited while the formatter
  // ran.
  std::string file = scratch.write("a.ts", "edited by someone else\n");
  MaybeError err = applyFormat(file, "original\n", "formatted\n");
  ASSERT_TRUE(err);
  EXPECT_EQ(err->text(), file + " changed during formatting");
  EXPECT_EQ(*readFile(file), "edited by someone else\n");
  EXPECT_TRUE(leftovers(scratch.path()).empty());
}

TEST(ApplyFormat, RefusesWhatIsNotAWritableRegularFile) {
  TestScratchDir scratch;
  std::string readOnly = scratch.write("ro.ts", "x\n");
  // applyFormat tests the mode bits, not access, so the refusal holds for root too.
  ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
  std::string dir = scratch.make("dir.ts");
  std::string link = scratch.path() + "/link.ts";
  // applyFormat uses lstat, so the link itself is judged and refused as not regular.
  ASSERT_EQ(::symlink(readOnly.c_str(), link.c_str()), 0);
  for (const std::string& path : {readOnly, dir, link}) {
    MaybeError err = applyFormat(path, "x\n", "y\n");
    ASSERT_TRUE(err) << path;
    EXPECT_EQ(err->text(), path + " is not a writable regular file");
  }
  EXPECT_EQ(*readFile(readOnly), "x\n");
  EXPECT_TRUE(leftovers(scratch.path()).empty());
}

TEST(ApplyFormat, AMissingTargetGivesTheStatusError) {
  TestScratchDir scratch;
  MaybeError err = applyFormat(scratch.path() + "/gone.ts", "x", "y");
  ASSERT_TRUE(err);
  EXPECT_TRUE(err->isNotExist());
  EXPECT_TRUE(leftovers(scratch.path()).empty());
}

}  // namespace
}  // namespace qv
