#include "web/utf8_decoder.h"

#include <gtest/gtest.h>

namespace qv::web {
namespace {

TEST(Utf8DecoderTest, KeepsAnIncompleteEndForTheNextChunkUnlessFlushing) {
  struct Case {
    std::string bytes;
    bool flush;
    std::string text;
    std::size_t used;
  };
  const Case cases[] = {
      {"a\xE2\x82", false, "a", 1},
      {"a\xE2\x82", true, "a\xEF\xBF\xBD", 3},
      {"\xF0\x9F\x98", false, "", 0},
      {"\xE2\x41", false,
       "\xEF\xBF\xBD"
       "A",
       2},  // not a prefix: replaced at once
      {"\xFF", false, "\xEF\xBF\xBD", 1},
      {"", true, "", 0},
  };
  for (const Case& c : cases) {
    Utf8Decoded decoded = decodeUtf8Chunk(c.bytes, c.flush, false);
    EXPECT_EQ(decoded.text, c.text) << c.bytes;
    EXPECT_EQ(decoded.used, c.used) << c.bytes;
  }
}

TEST(Utf8DecoderTest, FitsOnlyWholeCharacters) {
  const std::string text = "a\xC3\xA9\xF0\x9F\x98\x80";  // a, é, one astral character
  EXPECT_EQ(fitUtf8(text, 2).written, 1u);
  EXPECT_EQ(fitUtf8(text, 6).read, 2u);
  Utf8Fit all = fitUtf8(text, 7);
  EXPECT_EQ(all.read, 4u);  // the astral character is two UTF-16 code units
  EXPECT_EQ(all.written, 7u);
}

}  // namespace
}  // namespace qv::web
