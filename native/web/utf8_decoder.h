// UTF-8 decoding as the Encoding Standard defines it for TextDecoder: each
// maximal ill-formed subpart becomes one U+FFFD (base/text.h's toValidUtf8
// replaces byte by byte instead), and a decoder that streams keeps an
// incomplete sequence at the end of its input for the next chunk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qv::web {

struct Utf8Decoded {
  std::string text;        // valid UTF-8
  std::size_t used = 0;    // input bytes decoded; the rest begins an incomplete sequence
  bool malformed = false;  // whether any U+FFFD stands for malformed input
};

// Decodes bytes. With flush, an incomplete sequence at the end is malformed
// input; without it, it is left unused. With fatal, decoding stops at the
// first malformed input (malformed is then true and text is unspecified).
Utf8Decoded decodeUtf8Chunk(std::string_view bytes, bool flush, bool fatal);

// The UTF-8 form of well-formed text that fits in `room` bytes without
// splitting a character: {UTF-16 code units read, bytes written}.
struct Utf8Fit {
  std::size_t read = 0;
  std::size_t written = 0;
};
Utf8Fit fitUtf8(std::string_view utf8, std::size_t room);

}  // namespace qv::web
