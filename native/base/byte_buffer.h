// Bytes gathered piece by piece into one block of the C heap: the block grows
// in place where the system can move its pages instead of copying them, an
// allocation failure is an answer rather than an exception, and the block can
// be handed on whole (to the engine, as an ArrayBuffer's memory).
#pragma once

#include <cstddef>
#include <cstdint>

namespace qv {

class ByteBuffer {
 public:
  ByteBuffer() = default;
  ByteBuffer(ByteBuffer&& other) noexcept;
  ByteBuffer& operator=(ByteBuffer&& other) noexcept;
  ByteBuffer(const ByteBuffer&) = delete;
  ByteBuffer& operator=(const ByteBuffer&) = delete;
  ~ByteBuffer();

  // False, with the buffer unchanged, when memory runs out.
  bool append(const void* bytes, size_t count);
  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }
  // Gives the block away, to be freed with std::free; the buffer is empty
  // afterwards. Null when the buffer is empty.
  uint8_t* release();

 private:
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

}  // namespace qv
