/*
 * Checks that a buffer keeps its bytes through growth, moving and release, and that a refused
 * append leaves it unchanged.
 */
#include "base/byte_buffer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <string_view>

namespace qv {
namespace {

std::string_view text(const ByteBuffer& buffer) {
  return {reinterpret_cast<const char*>(buffer.data()), buffer.size()};
}

TEST(ByteBuffer, GathersPiecesAcrossGrowthAndHandsTheBlockOn) {
  ByteBuffer buffer;
  std::string expected;
  // The pieces total 8890 bytes, so the capacity goes from 4096 to 8192 to 16384.
  for (int i = 0; i < 2000; ++i) {
    std::string piece = std::to_string(i) + ",";
    ASSERT_TRUE(buffer.append(piece.data(), piece.size()));
    expected += piece;
  }
  ASSERT_TRUE(buffer.append("", 0));
  EXPECT_EQ(text(buffer), expected);

  ByteBuffer moved = std::move(buffer);
  EXPECT_EQ(buffer.size(), 0u);
  EXPECT_EQ(text(moved), expected);
  uint8_t* block = moved.release();
  EXPECT_EQ(std::string_view(reinterpret_cast<char*>(block), expected.size()), expected);
  EXPECT_EQ(moved.size(), 0u);
  EXPECT_EQ(moved.release(), nullptr);
  // The block belongs to the caller once released.
  std::free(block);
}

TEST(ByteBuffer, AnImpossibleSizeIsRefusedAndChangesNothing) {
  ByteBuffer buffer;
  ASSERT_TRUE(buffer.append("abc", 3));
  // 3 + (SIZE_MAX - 1) would overflow, so append refuses before reading the one-byte source.
  EXPECT_FALSE(buffer.append("x", SIZE_MAX - 1));
  EXPECT_EQ(text(buffer), "abc");
}

}  // namespace
}  // namespace qv
