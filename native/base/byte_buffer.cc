#include "base/byte_buffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace qv {

ByteBuffer::ByteBuffer(ByteBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept {
  if (this != &other) {
    std::free(data_);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
  }
  return *this;
}

ByteBuffer::~ByteBuffer() { std::free(data_); }

bool ByteBuffer::append(const void* bytes, size_t count) {
  if (count == 0) return true;
  if (count > capacity_ - size_) {
    if (count > SIZE_MAX - size_) return false;
    size_t needed = size_ + count;
    // Doubling keeps appends cheap; pages past the size are never touched,
    // so they cost address space, not memory. Short of address space, the
    // block grows by what is needed only.
    size_t doubled = capacity_ > SIZE_MAX / 2 ? needed : std::max(needed, capacity_ * 2);
    size_t wanted = std::max<size_t>(doubled, 4096);
    void* grown = std::realloc(data_, wanted);
    if (!grown && wanted > needed) grown = std::realloc(data_, wanted = needed);
    if (!grown) return false;
    data_ = static_cast<uint8_t*>(grown);
    capacity_ = wanted;
  }
  std::memcpy(data_ + size_, bytes, count);
  size_ += count;
  return true;
}

uint8_t* ByteBuffer::release() {
  size_ = 0;
  capacity_ = 0;
  return std::exchange(data_, nullptr);
}

}  // namespace qv
