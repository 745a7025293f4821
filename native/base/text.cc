/*
 * Quotes, validates, repairs and encodes text byte by byte, without regard to locale. decodeUtf8
 * is the base of the UTF-8 functions: quote, isValidUtf8 and toValidUtf8 advance by the length it
 * returns and treat 0 as a bad byte. appendField and takeField are inverses and must keep the same
 * format.
 */
#include "base/text.h"

#include <cstdint>
#include <cstring>
#include <utility>

#include "base/unicode.h"

namespace qv {

std::string quote(std::string_view text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size();) {
    auto [cp, len] = decodeUtf8(text.substr(i));
    // Only one byte is escaped before decoding resumes, so an encoded surrogate such as ED A0 80
    // becomes three \x escapes.
    if (len == 0) {
      out += "\\x";
      appendHex(out, static_cast<unsigned char>(text[i]), 2);
      ++i;
      continue;
    }
    switch (cp) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\a':
        out += "\\a";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\v':
        out += "\\v";
        break;
      default:
        if (isPrintable(cp)) {
          out.append(text.substr(i, len));
        } else if (cp < 0x80) {
          out += "\\x";
          appendHex(out, cp, 2);
        } else if (cp < 0x10000) {
          out += "\\u";
          appendHex(out, cp, 4);
        } else {
          out += "\\U";
          appendHex(out, cp, 8);
        }
    }
    i += len;
  }
  out += '"';
  return out;
}

std::string joinText(const std::vector<std::string>& items, std::string_view separator) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) out += separator;
    out += items[i];
  }
  return out;
}

std::string_view trimSpace(std::string_view text) {
  constexpr std::string_view kSpace = " \t\n\r\v\f";
  size_t begin = text.find_first_not_of(kSpace);
  // Past this check a non-space character exists, so the search from the end must succeed.
  if (begin == std::string_view::npos) return {};
  size_t end = text.find_last_not_of(kSpace);
  return text.substr(begin, end - begin + 1);
}

Rune decodeUtf8(std::string_view text) {
  if (text.empty()) return {0, 0};
  auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char lead = byte(0);
  if (lead < 0x80) return {lead, 1};
  // 0x80 to 0xBF are continuation bytes, and 0xC0 and 0xC1 could only begin overlong forms, so
  // neither may lead.
  size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (length == 0 || lead > 0xF4 || length > text.size()) return {0, 0};
  // Keeps the payload bits of the lead. For C3 A9 the mask is 0x1F, leaving 3, and the loop makes
  // (3 << 6) | 0x29 = 0xE9.
  char32_t cp = lead & (0x7F >> length);
  for (size_t k = 1; k < length; ++k) {
    if ((byte(k) & 0xC0) != 0x80) return {0, 0};
    cp = (cp << 6) | (byte(k) & 0x3F);
  }
  // Indexed by length: the smallest code point that needs so many bytes. E0 80 80 decodes to 0,
  // below 0x800, and is refused as overlong.
  static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMin[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {0, 0};
  return {cp, length};
}

bool isValidUtf8(std::string_view text) {
  while (!text.empty()) {
    // ASCII runs are the common case: eight bytes at a time, then one.
    uint64_t word;
    while (text.size() >= sizeof word) {
      std::memcpy(&word, text.data(), sizeof word);
      // A set high bit means a non-ASCII byte somewhere in the word; the single steps below then
      // walk up to it.
      if (word & 0x8080808080808080u) break;
      text.remove_prefix(sizeof word);
    }
    if (text.empty()) break;
    if (static_cast<unsigned char>(text.front()) < 0x80) {
      text.remove_prefix(1);
      continue;
    }
    size_t length = decodeUtf8(text).length;
    if (length == 0) return false;
    text.remove_prefix(length);
  }
  return true;
}

std::string toValidUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    size_t length = decodeUtf8(text).length;
    if (length == 0) {
      // The replacement stands for one byte, so the truncated sequence E2 82 yields two of them.
      out += "\xEF\xBF\xBD";
      length = 1;
    } else {
      out.append(text.substr(0, length));
    }
    text.remove_prefix(length);
  }
  return out;
}

void appendHex(std::string& out, unsigned long value, int digits, bool upperCase) {
  const char* hex = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
  // Highest digit first: two digits use shifts 4 and 0, and higher bits of value are dropped.
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += hex[(value >> shift) & 0xF];
}

std::string hexText(std::basic_string_view<unsigned char> bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char b : bytes) appendHex(out, b, 2);
  return out;
}

std::string asciiLowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = asciiLower(c);
  return out;
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (asciiLower(a[i]) != asciiLower(b[i])) return false;
  }
  return true;
}

bool hasControlCharacter(std::string_view text) {
  for (char c : text) {
    // Where char is signed, bytes from 0x80 up would be negative without the cast and count as
    // control characters.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
  }
  return false;
}

void appendField(std::string& out, std::string_view text) {
  // The length comes first so that text may itself hold colons: "a:b" becomes "3:a:b".
  out.append(std::to_string(text.size()));
  out.push_back(':');
  out.append(text);
}

std::optional<std::string_view> takeField(std::string_view& in) {
  size_t colon = in.find(':');
  // At most 19 digits, so the length never overflows.
  if (colon == 0 || colon == std::string_view::npos || colon > 19) return std::nullopt;
  uint64_t length = 0;
  for (char c : in.substr(0, colon)) {
    if (c < '0' || c > '9') return std::nullopt;
    length = length * 10 + static_cast<uint64_t>(c - '0');
  }
  // Checked before in changes: "3:ab" has 4 - 1 - 1 = 2 bytes after the colon, fewer than 3, so it
  // is refused.
  if (length > in.size() - colon - 1) return std::nullopt;
  std::string_view field = in.substr(colon + 1, length);
  in.remove_prefix(colon + 1 + length);
  return field;
}

}  // namespace qv
