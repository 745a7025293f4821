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
      // Printability follows the Unicode categories: a tag character (Cf),
      // an Arabic format character (Cf), an unassigned code point (Cn), the
      // no-break and ideographic spaces (Zs), a line separator (Zl) and a
      // private-use character (Co) are escaped; letters, marks, numbers,
      // punctuation and symbols from every plane print as themselves.
      {"\xf3\xa0\x80\x81", "\"\\U000e0001\""},
      {"\xd8\x80", "\"\\u0600\""},
      {"\xcd\xb8", "\"\\u0378\""},
      {"\xc2\xa0\xe3\x80\x80\xe2\x80\xa8", "\"\\u00a0\\u3000\\u2028\""},
      {"\xee\x80\x80", "\"\\ue000\""},
      {"\xd9\xa0\xcc\x81\xe2\x80\x94\xe2\x82\xac\xf0\x9f\x98\x80\xf0\x9d\x90\x80",
       "\"\xd9\xa0\xcc\x81\xe2\x80\x94\xe2\x82\xac\xf0\x9f\x98\x80\xf0\x9d\x90\x80\""},
  };
  for (const Case& c : cases) EXPECT_EQ(quote(c.in), c.out) << c.in;
}

TEST(ToValidUtf8, ReplacesEachBadByte) {
  EXPECT_EQ(toValidUtf8("ok \xc3\xa9"), "ok \xc3\xa9");
  EXPECT_EQ(toValidUtf8("a\xff\xfe"), "a\xef\xbf\xbd\xef\xbf\xbd");
  EXPECT_EQ(toValidUtf8("\xe2\x82"), "\xef\xbf\xbd\xef\xbf\xbd");
  EXPECT_EQ(toValidUtf8("\xed\xa0\x80"), "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd");  // a surrogate
}

TEST(IsValidUtf8, FindsABadByteAnywhereInALongRun) {
  // A bad or a multi-byte sequence at every place around the eight-byte steps.
  for (size_t at = 0; at <= 17; ++at) {
    std::string text(20, 'a');
    EXPECT_TRUE(isValidUtf8(text.substr(0, at)));
    EXPECT_FALSE(isValidUtf8(text.substr(0, at) + "\xff" + text)) << at;
    EXPECT_FALSE(isValidUtf8(text.substr(0, at) + "\xc3")) << at;
    EXPECT_TRUE(isValidUtf8(text.substr(0, at) + "\xc3\xa9" + text)) << at;
    EXPECT_FALSE(isValidUtf8(text.substr(0, at) + "\xed\xa0\x80" + text)) << at;
  }
}

TEST(Hex, DigitsAndBytes) {
  std::string out;
  appendHex(out, 0xAF, 2);
  appendHex(out, 0x1F, 4, true);
  EXPECT_EQ(out, "af001F");
  const unsigned char bytes[] = {0x00, 0x7F, 0xFF};
  EXPECT_EQ(hexText({bytes, 3}), "007fff");
  EXPECT_EQ(asciiLowered("Content-TYPE \xc3\x89"), "content-type \xc3\x89");
  EXPECT_TRUE(equalsIgnoringAsciiCase("Chunked", "cHUNKED"));
  EXPECT_FALSE(equalsIgnoringAsciiCase("chunked", "chunke"));
  EXPECT_FALSE(equalsIgnoringAsciiCase("\xc3\x89", "\xc3\xa9"));  // only ASCII letters fold
}

TEST(Fields, RoundTripAnyBytesAndRejectPartialFields) {
  std::string encoded;
  for (std::string_view text :
       {std::string_view("a:b\n"), std::string_view(""), std::string_view("\0x", 2)})
    appendField(encoded, text);
  std::string_view in = encoded;
  EXPECT_EQ(takeField(in), "a:b\n");
  EXPECT_EQ(takeField(in), "");
  EXPECT_EQ(takeField(in), std::string_view("\0x", 2));
  EXPECT_TRUE(in.empty());

  for (std::string_view bad : {"", "3:ab", ":x", "x:", "-1:", "99999999999999999999:"}) {
    std::string_view rest = bad;
    EXPECT_EQ(takeField(rest), std::nullopt) << bad;
    EXPECT_EQ(rest, bad);
  }
}

}  // namespace
}  // namespace qv
