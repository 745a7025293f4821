/*
 * Wraps zlib-ng's streams in one class whose state_ decides which library function a call reaches.
 * A stream begins idle, and a successful start fixes its direction for the rest of its life. While
 * it is idle, run, setDictionary and reset return Z_STREAM_ERROR without touching the library.
 */
#include "platform/zlib.h"

namespace qv::zlib {

// An idle stream, including one whose start failed, has no library state to free.
Stream::~Stream() {
  if (state_ == State::kCompressing) zng_deflateEnd(&stream_);
  if (state_ == State::kDecompressing) zng_inflateEnd(&stream_);
}

int Stream::startCompressing(int level, int windowBits, int memLevel, int strategy) {
  // A second init would overwrite the pointer to the first one's state and leak it.
  if (state_ != State::kIdle) return Z_STREAM_ERROR;
  int status = zng_deflateInit2(&stream_, level, Z_DEFLATED, windowBits, memLevel, strategy);
  if (status == Z_OK) state_ = State::kCompressing;
  return status;
}

int Stream::startDecompressing(int windowBits) {
  if (state_ != State::kIdle) return Z_STREAM_ERROR;
  int status = zng_inflateInit2(&stream_, windowBits);
  if (status == Z_OK) state_ = State::kDecompressing;
  return status;
}

int Stream::run(int flush) {
  switch (state_) {
    case State::kCompressing:
      return zng_deflate(&stream_, flush);
    case State::kDecompressing:
      return zng_inflate(&stream_, flush);
    case State::kIdle:
      break;
  }
  return Z_STREAM_ERROR;
}

int Stream::setDictionary(const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  auto length = static_cast<uint32_t>(size);
  switch (state_) {
    case State::kCompressing:
      return zng_deflateSetDictionary(&stream_, bytes, length);
    case State::kDecompressing:
      return zng_inflateSetDictionary(&stream_, bytes, length);
    case State::kIdle:
      break;
  }
  return Z_STREAM_ERROR;
}

// state_ stays as it is, so the stream keeps its direction and can run again at once.
int Stream::reset() {
  switch (state_) {
    case State::kCompressing:
      return zng_deflateReset(&stream_);
    case State::kDecompressing:
      return zng_inflateReset(&stream_);
    case State::kIdle:
      break;
  }
  return Z_STREAM_ERROR;
}

uint32_t crc32(uint32_t crc, std::string_view bytes) {
  return zng_crc32_z(crc, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace qv::zlib
