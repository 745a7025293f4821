// zlib's deflate and inflate streams and its CRC-32, on zlib-ng's own API
// (zng_ names: the system zlib that libcurl and libzip load into the process
// keeps its own). qv uses zlib only through these names; the status and flush
// codes keep zlib's (Z_OK, Z_STREAM_END, Z_FINISH, ...).
#pragma once

#include <zlib-ng.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qv::zlib {

// One compressing (deflate) or decompressing (inflate) stream. It cannot move:
// the library's state points back at it.
class Stream {
 public:
  Stream() = default;
  ~Stream();
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;

  // Starts compressing, with deflateInit2's level, window bits (+16 for gzip,
  // negative for raw), memory level and strategy; returns zlib's status, Z_OK
  // when the stream is ready. A stream starts once.
  int startCompressing(int level, int windowBits, int memLevel, int strategy);
  // Starts decompressing, with inflateInit2's window bits (+16 for gzip, +32
  // for gzip or zlib by the header, negative for raw).
  int startDecompressing(int windowBits);

  bool compressing() const { return state_ == State::kCompressing; }

  // The bytes still to read (fewer than 4 GiB) and the room still to write
  // to; the stream reads and writes through these pointers in run().
  void setInput(const void* data, size_t size) {
    stream_.next_in = static_cast<const uint8_t*>(data);
    stream_.avail_in = static_cast<uint32_t>(size);
  }
  void setOutput(void* data, size_t size) {
    stream_.next_out = static_cast<uint8_t*>(data);
    stream_.avail_out = static_cast<uint32_t>(size);
  }
  size_t inputLeft() const { return stream_.avail_in; }
  size_t outputLeft() const { return stream_.avail_out; }
  size_t totalOut() const { return stream_.total_out; }

  // Compresses or decompresses what the input and output allow, with zlib's
  // flush mode; returns zlib's status.
  int run(int flush);
  // Sets the preset dictionary: a compressor's before its first output, a raw
  // decompressor's before its first input, another decompressor's when run()
  // asks for it with Z_NEED_DICT. Returns zlib's status (Z_DATA_ERROR: not
  // the dictionary the data was compressed with).
  int setDictionary(const void* data, size_t size);
  // Starts over with the same parameters (for the next member of a gzip file,
  // say); returns zlib's status.
  int reset();

  // The library's text for the last failure, or null.
  const char* message() const { return stream_.msg; }

 private:
  enum class State { kIdle, kCompressing, kDecompressing };
  zng_stream stream_{};
  State state_ = State::kIdle;
};

// The CRC-32 of bytes, continuing from crc (0 to start).
uint32_t crc32(uint32_t crc, std::string_view bytes);

}  // namespace qv::zlib
