/*
 * Checks the base helpers through literal inputs and exact expected results: quoting, error
 * wrapping, path handling and file publishing. Only the publishing test touches the disk, and it
 * works inside a scratch directory of its own.
 */
#include "base.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "platform.h"
#include "test_scratch_dir.h"

namespace qv {
namespace {

TEST(Quote, EscapesLikeGo) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"", "\"\""},
      {"plain", "\"plain\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"\n\t\r\a\b\f\v", "\"\\n\\t\\r\\a\\b\\f\\v\""},
      {std::string("\0\x1f\x7f", 3), "\"\\x00\\x1f\\x7f\""},
      {"h\xc3\xa9llo \xe2\x9c\x93", "\"h\xc3\xa9llo \xe2\x9c\x93\""},
      {"\xc2\x85", "\"\\u0085\""},
      {"\xef\xbb\xbf", "\"\\ufeff\""},
      {"\xff", "\"\\xff\""},
      {"\xed\xa0\x80", "\"\\xed\\xa0\\x80\""},
      {"\xf3\xb0\x80\x80", "\"\\U000f0000\""},
  };
  for (const Case& c : cases) EXPECT_EQ(quote(c.in), c.out) << c.in;
}

TEST(Error, WrapKeepsCauseAndJoinSeparatesLines) {
  Error missing = systemError("open", "/nope", ENOENT);
  EXPECT_EQ(missing.text(), "open /nope: No such file or directory");
  Error wrapped = Error::wrap("/p/qv.json", missing);
  EXPECT_EQ(wrapped.text(), "/p/qv.json: open /nope: No such file or directory");
  // The not-found condition must survive wrapping, so callers can test the outer error without
  // unwrapping it.
  EXPECT_TRUE(wrapped.isNotExist());
  ASSERT_NE(wrapped.cause(), nullptr);
  EXPECT_EQ(wrapped.cause()->text(), missing.text());
  EXPECT_FALSE(Error("plain").isNotExist());
  EXPECT_EQ(Error::join({Error("a"), Error("b"), Error("c")}).text(), "a\nb\nc");
}

TEST(Paths, CleanParentBase) {
  EXPECT_EQ(platform::cleanPath("/a/./b/../c//d/"), "/a/c/d");
  EXPECT_EQ(platform::cleanPath("/.."), "/");
  EXPECT_EQ(platform::cleanPath("../x/.."), "..");
  EXPECT_EQ(platform::cleanPath("a\\b"), "a\\b");
  EXPECT_EQ(platform::parentDir("/a/b"), "/a");
  EXPECT_EQ(platform::parentDir("/a"), "/");
  EXPECT_EQ(platform::parentDir("/"), "/");
  EXPECT_EQ(platform::baseName("/a/b.test.ts"), "b.test.ts");
  EXPECT_EQ(platform::joinPath("/a/", "b"), "/a/b");
}

TEST(Files, PublishReplacesAtomicallyAndLeavesNoTemporary) {
  TestScratchDir scratch("qv-publish");
  const std::string& dir = scratch.path();
  std::string target = dir + "/out.txt";
  ASSERT_FALSE(writeFile(target, "old"));
  ASSERT_FALSE(publishFile(target, "new", ".tmp-"));
  EXPECT_EQ(*readFile(target), "new");
  EXPECT_TRUE(publishFile(dir + "/missing/x", "data", ".tmp-").has_value());
  // Counts hidden entries too, so a leftover ".tmp-" file would make the count 2 and fail the
  // test.
  auto listing = std::system(("test $(ls -A " + dir + " | wc -l) -eq 1").c_str());
  EXPECT_EQ(listing, 0);
}

}  // namespace
}  // namespace qv
