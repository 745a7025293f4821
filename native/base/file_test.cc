/*
 * Exercises publishing, limited regular-file reads and descriptor reads on real files, each test
 * in a scratch directory of its own.
 */
#include "base/file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "base/scratch_dir.h"

namespace qv {
namespace {

TEST(Files, PublishReplacesAtomicallyAndLeavesNoTemporary) {
  TestScratchDir scratch("qv-publish");
  const std::string& dir = scratch.path();
  std::string target = dir + "/out.txt";
  // A MaybeError holds a value on failure, so ASSERT_FALSE asserts success.
  ASSERT_FALSE(writeFile(target, "old"));
  ASSERT_FALSE(publishFile(target, "new", ".tmp-"));
  EXPECT_EQ(*readFile(target), "new");
  EXPECT_TRUE(publishFile(dir + "/missing/x", "data", ".tmp-").has_value());
  // ls -A lists dot files too, so a leftover ".tmp-" file would raise the count above the one
  // expected entry, out.txt.
  auto listing = std::system(("test $(ls -A " + dir + " | wc -l) -eq 1").c_str());
  EXPECT_EQ(listing, 0);
}

TEST(Files, RegularFileReadsStopAfterTheLimitAndRefuseSpecialFiles) {
  TestScratchDir scratch("qv-regular");
  std::string file = scratch.write("file", "0123456789");
  EXPECT_EQ(*readRegularFile(file, 100), "0123456789");
  // With limit 4 up to 5 bytes are read, so a caller can tell an oversized file by its size.
  EXPECT_EQ(*readRegularFile(file, 4), "01234");
  std::string link = scratch.path() + "/link";
  ASSERT_EQ(::symlink(file.c_str(), link.c_str()), 0);
  EXPECT_EQ(*readRegularFile(link, 100), "0123456789");

  std::string zero = scratch.path() + "/zero";
  std::string fifo = scratch.path() + "/fifo";
  ASSERT_EQ(::symlink("/dev/zero", zero.c_str()), 0);
  // Nothing ever writes to this pipe, so a plain blocking open for reading would hang the test.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  for (const std::string& path : {zero, fifo, scratch.path()}) {
    Result<std::string> read = readRegularFile(path, 100);
    ASSERT_FALSE(read) << path;
    EXPECT_EQ(read.error().text(), "open " + path + ": not a regular file");
  }
  EXPECT_TRUE(readRegularFile(scratch.path() + "/missing", 100).error().isNotExist());
}

TEST(Files, ReadAllReportsTheDescriptorsError) {
  TestScratchDir scratch("qv-readall");
  // Opening a directory read-only succeeds; it is the read that fails, so the error comes from
  // readAll.
  int dir = ::open(scratch.path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(dir, 0);
  Result<std::string> read = readAll(dir, "/dev/stdin");
  ::close(dir);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().text(), "read /dev/stdin: Is a directory");
}

}  // namespace
}  // namespace qv
