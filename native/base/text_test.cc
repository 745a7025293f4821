#include "base/text.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace qv
