#include "language/service_names.h"

#include "base/text.h"

namespace qv {

namespace {

// A byte travels as U+FDD0 plus its high four bits, then U+FDE0 plus its low
// four bits: noncharacters, set aside by Unicode for a program's own use.
constexpr char32_t kHighBase = 0xFDD0;
constexpr char32_t kLowBase = 0xFDE0;

bool isEscapeCharacter(char32_t cp) { return cp >= kHighBase && cp < kLowBase + 16; }

void appendUtf8(std::string& out, char32_t cp) {
  // Only the escape characters are written here: three bytes each.
  out += static_cast<char>(0xE0 | (cp >> 12));
  out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  out += static_cast<char>(0x80 | (cp & 0x3F));
}

void appendEscaped(std::string& out, unsigned char byte) {
  appendUtf8(out, kHighBase + (byte >> 4));
  appendUtf8(out, kLowBase + (byte & 0xF));
}

}  // namespace

std::string toServiceName(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  while (!path.empty()) {
    Rune rune = decodeUtf8(path);
    // Invalid bytes, backslashes and escape characters already in the name
    // (so that the way back cannot mistake them) go byte by byte.
    size_t length = rune.length == 0 ? 1 : rune.length;
    if (rune.length == 0 || rune.codePoint == '\\' || isEscapeCharacter(rune.codePoint)) {
      for (size_t i = 0; i < length; ++i) appendEscaped(out, static_cast<unsigned char>(path[i]));
    } else {
      out.append(path.substr(0, length));
    }
    path.remove_prefix(length);
  }
  return out;
}

std::string fromServiceName(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  while (!name.empty()) {
    Rune high = decodeUtf8(name);
    if (high.length == 3 && high.codePoint >= kHighBase && high.codePoint < kLowBase) {
      Rune low = decodeUtf8(name.substr(3));
      if (low.length == 3 && low.codePoint >= kLowBase && low.codePoint < kLowBase + 16) {
        out += static_cast<char>(((high.codePoint - kHighBase) << 4) | (low.codePoint - kLowBase));
        name.remove_prefix(6);
        continue;
      }
    }
    size_t length = high.length == 0 ? 1 : high.length;
    out.append(name.substr(0, length));
    name.remove_prefix(length);
  }
  return out;
}

}  // namespace qv
