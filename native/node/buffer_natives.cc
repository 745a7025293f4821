// The codecs behind Buffer: strings to bytes and back in Node's encodings,
// and the byte searches and comparisons that Buffer methods share.
#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "base/text.h"
#include "engine/value.h"
#include "node/natives.h"

namespace qv::node {

namespace {

// Encodings by the numbers that the buffer script passes.
enum Encoding { kUtf8, kUtf16le, kLatin1, kAscii, kBase64, kBase64url, kHex };

constexpr char kBase64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kBase64urlAlphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Sextet values of both base64 alphabets; -1 for any other byte.
constexpr std::array<int8_t, 256> kBase64Values = [] {
  std::array<int8_t, 256> values{};
  values.fill(-1);
  for (int i = 0; i < 64; ++i) {
    values[static_cast<unsigned char>(kBase64Alphabet[i])] = static_cast<int8_t>(i);
    values[static_cast<unsigned char>(kBase64urlAlphabet[i])] = static_cast<int8_t>(i);
  }
  return values;
}();

// The sextet of each character already shifted to its place in a group of
// four (18, 12, 6 or 0 bits), so that a group is the OR of four lookups;
// kNotSextet marks a character of neither alphabet.
constexpr uint32_t kNotSextet = 1u << 31;
constexpr auto kSextets = [] {
  std::array<std::array<uint32_t, 256>, 4> tables{};
  for (int place = 0; place < 4; ++place) {
    for (int c = 0; c < 256; ++c) {
      int value = kBase64Values[c];
      tables[place][c] = value < 0 ? kNotSextet : static_cast<uint32_t>(value) << (18 - 6 * place);
    }
  }
  return tables;
}();

// Values of hex digits; -1 for any other byte.
constexpr std::array<int8_t, 256> kHexValues = [] {
  std::array<int8_t, 256> values{};
  values.fill(-1);
  for (int i = 0; i < 10; ++i) values['0' + i] = static_cast<int8_t>(i);
  for (int i = 0; i < 6; ++i) {
    values['a' + i] = static_cast<int8_t>(10 + i);
    values['A' + i] = static_cast<int8_t>(10 + i);
  }
  return values;
}();

int hexValue(unsigned char c) { return kHexValues[c]; }

// Pairs of base64 characters for each 12-bit group, one table per alphabet:
// two lookups encode three bytes.
using CharPairs = std::array<std::array<char, 2>, 4096>;
constexpr CharPairs base64Pairs(const char* alphabet) {
  CharPairs pairs{};
  for (int i = 0; i < 4096; ++i) pairs[i] = {alphabet[i >> 6], alphabet[i & 63]};
  return pairs;
}
constexpr CharPairs kBase64Pairs = base64Pairs(kBase64Alphabet);
constexpr CharPairs kBase64urlPairs = base64Pairs(kBase64urlAlphabet);

// The room that base64EncodeInto needs for size bytes.
size_t base64EncodedRoom(size_t size) { return (size + 2) / 3 * 4; }

// Writes the base64 text of in to out; returns its length.
size_t base64EncodeInto(std::span<const uint8_t> in, bool url, char* out) {
  const CharPairs& pairs = url ? kBase64urlPairs : kBase64Pairs;
  const char* alphabet = url ? kBase64urlAlphabet : kBase64Alphabet;
  char* o = out;
  size_t i = 0;
  for (; i + 3 <= in.size(); i += 3) {
    uint32_t n = (in[i] << 16) | (in[i + 1] << 8) | in[i + 2];
    std::memcpy(o, pairs[n >> 12].data(), 2);
    std::memcpy(o + 2, pairs[n & 4095].data(), 2);
    o += 4;
  }
  size_t rest = in.size() - i;
  if (rest) {
    uint32_t n = in[i] << 16;
    if (rest == 2) n |= in[i + 1] << 8;
    *o++ = alphabet[n >> 18];
    *o++ = alphabet[(n >> 12) & 63];
    if (rest == 2) *o++ = alphabet[(n >> 6) & 63];
    if (!url) {
      while (o < out + base64EncodedRoom(in.size())) *o++ = '=';
    }
  }
  return static_cast<size_t>(o - out);
}

// Node's lenient decoding: either alphabet, other characters skipped, the
// first "=" ends the data. Runs of four alphabet characters take the fast way.
size_t base64Decode(std::string_view in, unsigned char* out) {
  unsigned char* o = out;
  const auto* p = reinterpret_cast<const unsigned char*>(in.data());
  const unsigned char* end = p + in.size();
  // Eight characters make six bytes, stored as one word of eight: the room
  // left past them (base64DecodedRoom) takes the two extra bytes.
  while (end - p >= 8) {
    uint32_t high = kSextets[0][p[0]] | kSextets[1][p[1]] | kSextets[2][p[2]] | kSextets[3][p[3]];
    uint32_t low = kSextets[0][p[4]] | kSextets[1][p[5]] | kSextets[2][p[6]] | kSextets[3][p[7]];
    if ((high | low) & kNotSextet) break;
    uint64_t word = uint64_t{__builtin_bswap32(high << 8)} | uint64_t{__builtin_bswap32(low << 8)}
                                                                 << 24;
    std::memcpy(o, &word, sizeof word);
    o += 6;
    p += 8;
  }
  while (end - p >= 4) {
    uint32_t n = kSextets[0][p[0]] | kSextets[1][p[1]] | kSextets[2][p[2]] | kSextets[3][p[3]];
    if (n & kNotSextet) break;
    o[0] = static_cast<unsigned char>(n >> 16);
    o[1] = static_cast<unsigned char>(n >> 8);
    o[2] = static_cast<unsigned char>(n);
    o += 3;
    p += 4;
  }
  uint32_t bits = 0;
  int count = 0;
  for (; p < end; ++p) {
    if (*p == '=') break;
    int value = kBase64Values[*p];
    if (value < 0) continue;
    bits = (bits << 6) | static_cast<uint32_t>(value);
    if (++count == 4) {
      *o++ = static_cast<unsigned char>(bits >> 16);
      *o++ = static_cast<unsigned char>(bits >> 8);
      *o++ = static_cast<unsigned char>(bits);
      bits = 0;
      count = 0;
    }
  }
  if (count == 2) *o++ = static_cast<unsigned char>(bits >> 4);
  if (count == 3) {
    *o++ = static_cast<unsigned char>(bits >> 10);
    *o++ = static_cast<unsigned char>(bits >> 2);
  }
  return static_cast<size_t>(o - out);
}

// The room that base64Decode needs for in.
size_t base64DecodedRoom(std::string_view in) { return in.size() / 4 * 3 + 3; }

// A block from the C heap (freed with free) for size bytes that are about
// to be written. A large one asks for the system's huge pages, which it
// hands over a few faults instead of thousands.
void* allocateBlock(size_t size) {
  constexpr size_t kHugePage = 2 << 20;
  if (size < 2 * kHugePage) return std::malloc(size ? size : 1);
  size_t rounded = (size + kHugePage - 1) / kHugePage * kHugePage;
  void* block = std::aligned_alloc(kHugePage, rounded);
  if (block) ::madvise(block, rounded, MADV_HUGEPAGE);
  return block;
}

// The two hex digits of each byte.
constexpr auto kHexPairs = [] {
  constexpr char digits[] = "0123456789abcdef";
  std::array<std::array<char, 2>, 256> pairs{};
  for (int i = 0; i < 256; ++i) pairs[i] = {digits[i >> 4], digits[i & 15]};
  return pairs;
}();

// Writes the hex digits of in to out (room for twice its size).
void hexEncodeInto(std::span<const uint8_t> in, char* out) {
  for (size_t i = 0; i < in.size(); ++i) std::memcpy(out + 2 * i, kHexPairs[in[i]].data(), 2);
}

// A block that encoders write text into before the engine copies it into a
// string: kept from call to call while it is small enough, so that a large
// text costs no fresh pages (and no clearing of them) each time.
class TextScratch {
 public:
  char* reserve(size_t size) {
    if (size > capacity_) {
      block_.reset(static_cast<char*>(allocateBlock(size)));
      capacity_ = block_ ? size : 0;
    }
    return block_.get();
  }
  void release() {
    if (capacity_ > kKept) {
      block_.reset();
      capacity_ = 0;
    }
  }

 private:
  static constexpr size_t kKept = 64 << 20;
  struct Free {
    void operator()(char* block) const { std::free(block); }
  };
  std::unique_ptr<char, Free> block_;
  size_t capacity_ = 0;
};

// The base64 or hex text of bytes as a new string, or JS_EXCEPTION.
JSValue asciiText(JSContext* ctx, std::span<const uint8_t> bytes, int encoding) {
  static thread_local TextScratch scratch;
  size_t room = encoding == kHex ? bytes.size() * 2 : base64EncodedRoom(bytes.size());
  char* out = scratch.reserve(room);
  if (!out) return JS_ThrowOutOfMemory(ctx);
  size_t length = room;
  if (encoding == kHex)
    hexEncodeInto(bytes, out);
  else
    length = base64EncodeInto(bytes, encoding == kBase64url, out);
  JSValue text = JS_NewStringLen(ctx, out, length);
  scratch.release();
  return text;
}

// Pairs of hex digits up to the first pair that is not one.
// Decodes into out (room for in.size() / 2 bytes); returns the count.
size_t hexDecode(std::string_view in, unsigned char* out) {
  size_t count = 0;
  for (size_t pairs = in.size() / 2; count < pairs; ++count) {
    int high = hexValue(in[2 * count]), low = hexValue(in[2 * count + 1]);
    if ((high | low) < 0) break;
    out[count] = static_cast<unsigned char>(high << 4 | low);
  }
  return count;
}

std::string hexDecode(std::string_view in) {
  std::string out(in.size() / 2, '\0');
  out.resize(hexDecode(in, reinterpret_cast<unsigned char*>(out.data())));
  return out;
}

std::string base64Decode(std::string_view in) {
  std::string out(base64DecodedRoom(in), '\0');
  out.resize(base64Decode(in, reinterpret_cast<unsigned char*>(out.data())));
  return out;
}

// A Uint8Array over a block of malloc'd memory that the engine takes over.
JSValue adoptBlock(JSContext* ctx, unsigned char* block, size_t size) {
  return JS_NewUint8Array(ctx, block, size, reallocHeapBlock, nullptr, false);
}

// The UTF-16 code units of a WTF-8 text (UTF-8 whose lone surrogates are
// kept as three-byte sequences, as the engine gives them).
std::u16string utf16Units(std::string_view wtf8) {
  std::u16string units;
  units.reserve(wtf8.size());
  while (!wtf8.empty()) {
    auto byte = [&](size_t i) { return static_cast<unsigned char>(wtf8[i]); };
    if (wtf8.size() >= 3 && byte(0) == 0xED && byte(1) >= 0xA0 && byte(1) <= 0xBF &&
        (byte(2) & 0xC0) == 0x80) {
      units.push_back(static_cast<char16_t>(0xD000 | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F)));
      wtf8.remove_prefix(3);
      continue;
    }
    Rune rune = decodeUtf8(wtf8);
    wtf8.remove_prefix(rune.length ? rune.length : 1);
    char32_t cp = rune.length ? rune.codePoint : 0xFFFD;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      units.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      units.push_back(static_cast<char16_t>(cp));
    }
  }
  return units;
}

// The length of the longest start of text that begins a valid UTF-8
// sequence (at least 1): the bytes that one U+FFFD replaces.
size_t maximalSubpart(std::string_view text) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(0);
  size_t need = lead >= 0xF0 && lead <= 0xF4  ? 4
                : lead >= 0xE0                ? 3
                : lead >= 0xC2 && lead < 0xE0 ? 2
                                              : 1;
  if (need == 1) return 1;
  unsigned char low = 0x80, high = 0xBF;
  if (lead == 0xE0) low = 0xA0;
  if (lead == 0xED) high = 0x9F;
  if (lead == 0xF0) low = 0x90;
  if (lead == 0xF4) high = 0x8F;
  size_t length = 1;
  if (length < text.size() && byte(length) >= low && byte(length) <= high) {
    ++length;
    while (length < need && length < text.size() && (byte(length) & 0xC0) == 0x80) ++length;
  }
  return length;
}

// bytes as UTF-8 text, each maximal invalid subpart replaced by U+FFFD.
std::string decodeUtf8Replacing(std::string_view bytes) {
  if (isValidUtf8(bytes)) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size() + 16);
  while (!bytes.empty()) {
    Rune rune = decodeUtf8(bytes);
    if (rune.length) {
      out.append(bytes.substr(0, rune.length));
      bytes.remove_prefix(rune.length);
    } else {
      out.append("\xEF\xBF\xBD");
      bytes.remove_prefix(maximalSubpart(bytes));
    }
  }
  return out;
}

void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// The bytes of text (UTF-8) in encoding.
std::string encodeText(std::string_view text, int encoding) {
  switch (encoding) {
    case kBase64:
    case kBase64url:
      return base64Decode(text);
    case kHex:
      return hexDecode(text);
    case kLatin1:
    case kAscii: {
      std::u16string units = utf16Units(text);
      std::string out(units.size(), '\0');
      for (size_t i = 0; i < units.size(); ++i) out[i] = static_cast<char>(units[i] & 0xFF);
      return out;
    }
    case kUtf16le: {
      std::u16string units = utf16Units(text);
      std::string out(units.size() * 2, '\0');
      for (size_t i = 0; i < units.size(); ++i) {
        out[2 * i] = static_cast<char>(units[i] & 0xFF);
        out[2 * i + 1] = static_cast<char>(units[i] >> 8);
      }
      return out;
    }
    default:
      return std::string(text);
  }
}

// The text (UTF-8) of bytes read in encoding (base64 and hex go through asciiText).
std::string decodeBytes(std::span<const uint8_t> bytes, int encoding) {
  std::string out;
  switch (encoding) {
    case kLatin1:
    case kAscii:
      out.reserve(bytes.size());
      for (uint8_t byte : bytes) appendUtf8(out, encoding == kAscii ? byte & 0x7F : byte);
      return out;
    case kUtf16le:
      for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        char32_t unit = bytes[i] | (bytes[i + 1] << 8);
        if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < bytes.size()) {
          char32_t low = bytes[i + 2] | (bytes[i + 3] << 8);
          if (low >= 0xDC00 && low < 0xE000) {
            appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
            i += 2;
            continue;
          }
        }
        appendUtf8(out, unit >= 0xD800 && unit < 0xE000 ? 0xFFFD : unit);
      }
      return out;
    default:
      return decodeUtf8Replacing(
          std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }
}

// The string value as WTF-8: lone surrogates kept, for encodings that keep
// them (UTF-16, Latin-1).
std::string toWtf8(JSContext* ctx, JSValueConst value) {
  size_t length = 0;
  const char* text = JS_ToCStringLen2(ctx, &length, value, true);
  if (!text) return std::string();
  std::string result(text, length);
  JS_FreeCString(ctx, text);
  return result;
}

bool toEncoding(JSContext* ctx, JSValueConst value, int& encoding) {
  return JS_ToInt32(ctx, &encoding, value) == 0;
}

// encode(text, encoding) → Uint8Array
JSValue encode(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  int encoding = 0;
  if (!toEncoding(ctx, argv[1], encoding)) return JS_EXCEPTION;
  if (encoding == kBase64 || encoding == kBase64url || encoding == kHex) {
    // Only ASCII counts here, so the engine's own text is read as it is.
    size_t length = 0;
    const char* text = JS_ToCStringLen(ctx, &length, argv[0]);
    if (!text) return JS_EXCEPTION;
    std::string_view view(text, length);
    size_t room = encoding == kHex ? length / 2 : base64DecodedRoom(view);
    auto* block = static_cast<unsigned char*>(allocateBlock(room));
    if (!block) {
      JS_FreeCString(ctx, text);
      return JS_ThrowOutOfMemory(ctx);
    }
    size_t size = encoding == kHex ? hexDecode(view, block) : base64Decode(view, block);
    JS_FreeCString(ctx, text);
    JSValue array = adoptBlock(ctx, block, size);
    if (JS_IsException(array)) std::free(block);
    return array;
  }
  std::string text = encoding == kUtf8 ? toStdString(ctx, argv[0]) : toWtf8(ctx, argv[0]);
  if (JS_HasException(ctx)) return JS_EXCEPTION;
  if (encoding == kUtf8) return newUint8Array(ctx, text);
  return newUint8Array(ctx, encodeText(text, encoding));
}

// decode(view, start, end, encoding) → string
JSValue decode(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  auto bytes = viewBytes(ctx, argv[0]);
  if (!bytes) return JS_EXCEPTION;
  int64_t start = 0, end = 0;
  int encoding = 0;
  if (!toClampedInt(ctx, start, argv[1], 0, static_cast<int64_t>(bytes->size())) ||
      !toClampedInt(ctx, end, argv[2], 0, static_cast<int64_t>(bytes->size())) ||
      !toEncoding(ctx, argv[3], encoding))
    return JS_EXCEPTION;
  if (end < start) end = start;
  if (encoding == kBase64 || encoding == kBase64url || encoding == kHex)
    return asciiText(ctx, bytes->subspan(start, end - start), encoding);
  std::string text = decodeBytes(bytes->subspan(start, end - start), encoding);
  return JS_NewStringLen(ctx, text.data(), text.size());
}

// byteLength(text, encoding) → the number of bytes encode would give
JSValue byteLength(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  std::string text = toStdString(ctx, argv[0]);
  int encoding = 0;
  if (JS_HasException(ctx) || !toEncoding(ctx, argv[1], encoding)) return JS_EXCEPTION;
  size_t size = encoding == kUtf8 ? text.size() : encodeText(text, encoding).size();
  return JS_NewInt64(ctx, static_cast<int64_t>(size));
}

// writeString(view, text, offset, length, encoding) → bytes written: as many whole
// characters (UTF-8) or bytes as fit.
JSValue writeString(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  auto bytes = viewBytes(ctx, argv[0]);
  if (!bytes) return JS_EXCEPTION;
  std::string text = toStdString(ctx, argv[1]);
  int64_t offset = 0, length = 0;
  int encoding = 0;
  if (JS_HasException(ctx) ||
      !toClampedInt(ctx, offset, argv[2], 0, static_cast<int64_t>(bytes->size())) ||
      !toClampedInt(ctx, length, argv[3], 0, static_cast<int64_t>(bytes->size())) ||
      !toEncoding(ctx, argv[4], encoding))
    return JS_EXCEPTION;
  std::string encoded = encoding == kUtf8 ? std::move(text) : encodeText(text, encoding);
  size_t room = std::min<size_t>(static_cast<size_t>(length), bytes->size() - offset);
  size_t count = std::min(room, encoded.size());
  if (encoding == kUtf8 && count < encoded.size()) {
    while (count > 0 && (static_cast<unsigned char>(encoded[count]) & 0xC0) == 0x80) --count;
  } else if (encoding == kUtf16le) {
    count &= ~size_t{1};
  }
  std::memcpy(bytes->data() + offset, encoded.data(), count);
  return JS_NewInt64(ctx, static_cast<int64_t>(count));
}

// compare(a, b) → -1, 0 or 1 by bytes
JSValue compare(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  auto a = viewBytes(ctx, argv[0]);
  if (!a) return JS_EXCEPTION;
  auto b = viewBytes(ctx, argv[1]);
  if (!b) return JS_EXCEPTION;
  size_t common = std::min(a->size(), b->size());
  int order = common ? std::memcmp(a->data(), b->data(), common) : 0;
  if (order == 0) order = a->size() < b->size() ? -1 : a->size() > b->size() ? 1 : 0;
  return JS_NewInt32(ctx, order < 0 ? -1 : order > 0 ? 1 : 0);
}

// indexOf(haystack, needle, from, last) → the first (or, with last, the last)
// index at or before/after from where needle starts; -1 when none.
JSValue indexOf(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  auto hay = viewBytes(ctx, argv[0]);
  if (!hay) return JS_EXCEPTION;
  auto needle = viewBytes(ctx, argv[1]);
  if (!needle) return JS_EXCEPTION;
  int64_t from = 0;
  if (JS_ToInt64(ctx, &from, argv[2])) return JS_EXCEPTION;
  int last = JS_ToBool(ctx, argv[3]);
  std::string_view h(reinterpret_cast<const char*>(hay->data()), hay->size());
  std::string_view n(reinterpret_cast<const char*>(needle->data()), needle->size());
  size_t found;
  if (last) {
    if (from < 0) return JS_NewInt32(ctx, -1);
    found = h.rfind(n, static_cast<size_t>(from));
  } else {
    if (from > static_cast<int64_t>(h.size())) return JS_NewInt32(ctx, -1);
    found = h.find(n, static_cast<size_t>(std::max<int64_t>(from, 0)));
  }
  return JS_NewInt64(ctx, found == std::string_view::npos ? -1 : static_cast<int64_t>(found));
}

// fill(view, pattern, start, end): repeats the pattern's bytes over [start, end).
JSValue fill(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  auto bytes = viewBytes(ctx, argv[0]);
  if (!bytes) return JS_EXCEPTION;
  auto pattern = viewBytes(ctx, argv[1]);
  if (!pattern) return JS_EXCEPTION;
  int64_t start = 0, end = 0;
  if (!toClampedInt(ctx, start, argv[2], 0, static_cast<int64_t>(bytes->size())) ||
      !toClampedInt(ctx, end, argv[3], 0, static_cast<int64_t>(bytes->size())))
    return JS_EXCEPTION;
  if (pattern->empty() || end <= start) return JS_UNDEFINED;
  uint8_t* out = bytes->data();
  for (int64_t i = start; i < end; ++i) out[i] = (*pattern)[(i - start) % pattern->size()];
  return JS_UNDEFINED;
}

}  // namespace

void bindBuffer(JSContext* ctx, JSValueConst natives) {
  bind(ctx, natives, "encode", 2, encode);
  bind(ctx, natives, "decode", 4, decode);
  bind(ctx, natives, "byteLength", 2, byteLength);
  bind(ctx, natives, "writeString", 5, writeString);
  bind(ctx, natives, "compare", 2, compare);
  bind(ctx, natives, "indexOf", 4, indexOf);
  bind(ctx, natives, "fill", 4, fill);
}

}  // namespace qv::node
