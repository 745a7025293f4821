#include "web/utf8_decoder.h"

namespace qv::web {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The number of continuation bytes a lead byte announces and the range its
// first continuation byte must fall in; 0 continuation bytes for a byte that
// cannot lead a sequence.
struct Lead {
  int continuations;
  uint8_t lower;
  uint8_t upper;
};

Lead leadOf(uint8_t byte) {
  if (byte >= 0xC2 && byte <= 0xDF) return {1, 0x80, 0xBF};
  if (byte == 0xE0) return {2, 0xA0, 0xBF};
  if (byte == 0xED) return {2, 0x80, 0x9F};
  if (byte >= 0xE1 && byte <= 0xEF) return {2, 0x80, 0xBF};
  if (byte == 0xF0) return {3, 0x90, 0xBF};
  if (byte >= 0xF1 && byte <= 0xF3) return {3, 0x80, 0xBF};
  if (byte == 0xF4) return {3, 0x80, 0x8F};
  return {0, 0, 0};
}

}  // namespace

Utf8Decoded decodeUtf8Chunk(std::string_view bytes, bool flush, bool fatal) {
  Utf8Decoded out;
  out.text.reserve(bytes.size());
  std::size_t i = 0;
  const std::size_t n = bytes.size();
  while (i < n) {
    auto byte = static_cast<uint8_t>(bytes[i]);
    if (byte < 0x80) {  // a run of ASCII goes over whole
      std::size_t end = i + 1;
      while (end < n && static_cast<uint8_t>(bytes[end]) < 0x80) ++end;
      out.text.append(bytes.substr(i, end - i));
      i = end;
      continue;
    }
    Lead lead = leadOf(byte);
    std::size_t end = i + 1;  // one past the last byte of the sequence so far
    bool complete = lead.continuations > 0;
    for (int k = 0; complete && k < lead.continuations; ++k, ++end) {
      if (end == n) {
        if (!flush) {
          out.used = i;
          return out;
        }
        complete = false;
        break;
      }
      auto next = static_cast<uint8_t>(bytes[end]);
      uint8_t lower = k == 0 ? lead.lower : 0x80;
      uint8_t upper = k == 0 ? lead.upper : 0xBF;
      if (next < lower || next > upper) complete = false;
      if (!complete) break;
    }
    if (complete) {
      out.text.append(bytes.substr(i, end - i));
    } else {
      out.malformed = true;
      if (fatal) return out;
      out.text += kReplacement;
    }
    i = end;
  }
  out.used = n;
  return out;
}

Utf8Fit fitUtf8(std::string_view utf8, std::size_t room) {
  Utf8Fit fit;
  std::size_t i = 0;
  while (i < utf8.size()) {
    auto byte = static_cast<uint8_t>(utf8[i]);
    std::size_t length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
    if (fit.written + length > room) break;
    fit.written += length;
    fit.read += length == 4 ? 2 : 1;
    i += length;
  }
  return fit;
}

}  // namespace qv::web
