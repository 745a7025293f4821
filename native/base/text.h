// Text helpers: %q quoting, joining, trimming.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// Quotes text the way Go's %q verb does: double quotes, backslash escapes for
// quotes, backslashes and characters that cannot be printed.
std::string quote(std::string_view text);

// The items with separator between each two.
std::string joinText(const std::vector<std::string>& items, std::string_view separator);

// Trims ASCII white space at both ends.
std::string_view trimSpace(std::string_view text);

// The UTF-8 sequence at the start of text: its code point and length in bytes.
// The length is 0 when the bytes there are not a valid sequence (overlong
// forms, surrogates and values past U+10FFFF are invalid).
struct Rune {
  char32_t codePoint;
  size_t length;
};
Rune decodeUtf8(std::string_view text);

// Whether text is valid UTF-8.
bool isValidUtf8(std::string_view text);

// text with every invalid UTF-8 byte replaced by U+FFFD.
std::string toValidUtf8(std::string_view text);

// Appends the low `digits` hexadecimal digits of value.
void appendHex(std::string& out, unsigned long value, int digits, bool upperCase = false);

// Lower-case hexadecimal text of bytes, two digits each.
std::string hexText(std::basic_string_view<unsigned char> bytes);

// ASCII case mapping; other bytes are left alone.
constexpr char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
constexpr char asciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }
std::string asciiLowered(std::string_view text);
// Whether a and b are equal when ASCII letters are compared without case.
bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b);

// Whether text holds an ASCII control character (below 0x20, or DEL), NUL included.
bool hasControlCharacter(std::string_view text);

// Appends text as one length-prefixed field: its length in decimal, ":" and
// the text, so that any bytes can follow one another and be taken apart again.
void appendField(std::string& out, std::string_view text);

// Takes the field that in starts with off in; nullopt (and in unchanged) when
// in does not start with a whole field.
std::optional<std::string_view> takeField(std::string_view& in);

}  // namespace qv
