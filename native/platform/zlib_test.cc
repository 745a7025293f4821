/*
 * Checks the CRC-32 and the stream wrapper: known checksums, calls made in the wrong state, and
 * round trips through small output buffers. The round trips share runThrough, which drives a
 * started stream to its end or to the point where its input runs out.
 */
#include "platform/zlib.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace qv::zlib {
namespace {

TEST(ZlibCrc32, KnownAnswersAndContinuation) {
  EXPECT_EQ(crc32(0, ""), 0u);
  // 0xCBF43926 is the standard CRC-32 check value for the digits 1 to 9. The next line must reach
  // it too when the first result is fed into the second call.
  EXPECT_EQ(crc32(0, "123456789"), 0xCBF43926u);
  EXPECT_EQ(crc32(crc32(0, "1234"), "56789"), 0xCBF43926u);
}

TEST(ZlibStream, EveryCallBeforeAStartAndASecondStartFail) {
  Stream idle;
  EXPECT_FALSE(idle.compressing());
  EXPECT_EQ(idle.run(Z_FINISH), Z_STREAM_ERROR);
  EXPECT_EQ(idle.reset(), Z_STREAM_ERROR);
  EXPECT_EQ(idle.setDictionary("x", 1), Z_STREAM_ERROR);

  Stream started;
  ASSERT_EQ(started.startDecompressing(15), Z_OK);
  EXPECT_FALSE(started.compressing());
  EXPECT_EQ(started.startCompressing(6, 15, 8, Z_DEFAULT_STRATEGY), Z_STREAM_ERROR);
  EXPECT_EQ(started.startDecompressing(15), Z_STREAM_ERROR);
}

// Runs all of input through stream, a few bytes of output at a time.
std::string runThrough(Stream& stream, std::string_view input, int& status) {
  std::string out;
  stream.setInput(input.data(), input.size());
  char piece[7];
  // With Z_FINISH, a full buffer may be reported as Z_OK or Z_BUF_ERROR, and both mean another
  // round. Z_BUF_ERROR with room left means the input has run out, so the loop ends there.
  do {
    stream.setOutput(piece, sizeof piece);
    status = stream.run(Z_FINISH);
    // outputLeft is the unused room: if 5 of the 7 bytes are left, 2 are appended.
    out.append(piece, sizeof piece - stream.outputLeft());
  } while (status == Z_OK || (status == Z_BUF_ERROR && stream.outputLeft() == 0));
  return out;
}

TEST(ZlibStream, RoundTripsInSmallPiecesAndAgainAfterAReset) {
  const std::string text(5000, 'q');
  // The three framings in turn: gzip, zlib, and raw deflate with a 512-byte window.
  for (int windowBits : {15 + 16, 15, -9}) {
    SCOPED_TRACE(windowBits);
    Stream compressor;
    ASSERT_EQ(compressor.startCompressing(9, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
    EXPECT_TRUE(compressor.compressing());
    int status = Z_OK;
    std::string packed = runThrough(compressor, text, status);
    ASSERT_EQ(status, Z_STREAM_END);
    ASSERT_EQ(compressor.reset(), Z_OK);
    // Getting the same bytes again shows that reset kept the level, window and framing and carried
    // nothing over from the first run.
    EXPECT_TRUE(runThrough(compressor, text, status) == packed);

    Stream decompressor;
    ASSERT_EQ(decompressor.startDecompressing(windowBits), Z_OK);
    EXPECT_TRUE(runThrough(decompressor, packed, status) == text);
    EXPECT_EQ(status, Z_STREAM_END);
    // 5000 bytes come out as 714 full pieces and one of 2, and the total counts across all those
    // run calls.
    EXPECT_EQ(decompressor.totalOut(), text.size());
    // Cut short, the data gives what it holds and ends without its end.
    ASSERT_EQ(decompressor.reset(), Z_OK);
    std::string part = runThrough(decompressor, packed.substr(0, packed.size() - 1), status);
    EXPECT_TRUE(text.starts_with(part));
    EXPECT_EQ(status, Z_BUF_ERROR);
  }
}

}  // namespace
}  // namespace qv::zlib
