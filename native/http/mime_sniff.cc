/*
 * Guesses a media type from the start of a body by trying fixed tests in order and returning at
 * the first match: HTML tags, the XML declaration, exact signatures, masked signatures, then the
 * MP4 box. Data that none of them knows is told apart as binary or text by its control bytes. The
 * tables are constant and no state is kept between calls, so the order of the tests settles a body
 * that fits several.
 */
#include "http/mime_sniff.h"

#include <array>
#include <cctype>

namespace qv {

namespace {

constexpr size_t kSniffLength = 512;

bool isWhitespace(unsigned char c) {
  return c == '\t' || c == '\n' || c == '\x0c' || c == '\r' || c == ' ';
}

std::string_view skipWhitespace(std::string_view data) {
  size_t i = 0;
  while (i < data.size() && isWhitespace(data[i])) ++i;
  return data.substr(i);
}

// An HTML tag opener, compared without regard to case after leading white
// space, and followed by a space or ">".
bool matchesHtmlTag(std::string_view data, std::string_view tag) {
  data = skipWhitespace(data);
  // The extra byte is the one after the tag: a body that is just "<p" does not match.
  if (data.size() < tag.size() + 1) return false;
  for (size_t i = 0; i < tag.size(); ++i) {
    // The data alone is raised to upper case, so a tag in kHtmlTags must be written in capitals to
    // match.
    if (std::toupper(static_cast<unsigned char>(data[i])) != tag[i]) return false;
  }
  char next = data[tag.size()];
  return next == ' ' || next == '>';
}

// A byte pattern where '?' in mask position stands for any byte.
struct MaskedPattern {
  std::string_view pattern;
  std::string_view mask;  // 0xFF: byte must match; 0x00: any byte
  std::string_view type;
};

bool matchesMasked(std::string_view data, const MaskedPattern& p) {
  if (data.size() < p.pattern.size()) return false;
  for (size_t i = 0; i < p.pattern.size(); ++i) {
    // A 0x00 mask turns the data byte into 0, so the pattern must hold 0 there too. The mask must
    // be as long as the pattern, whose length bounds the loop.
    if ((data[i] & p.mask[i]) != p.pattern[i]) return false;
  }
  return true;
}

struct ExactPrefix {
  std::string_view prefix;
  std::string_view type;
};

constexpr std::array kHtmlTags = {
    std::string_view("<!DOCTYPE HTML"),
    std::string_view("<HTML"),
    std::string_view("<HEAD"),
    std::string_view("<SCRIPT"),
    std::string_view("<IFRAME"),
    std::string_view("<H1"),
    std::string_view("<DIV"),
    std::string_view("<FONT"),
    std::string_view("<TABLE"),
    std::string_view("<A"),
    std::string_view("<STYLE"),
    std::string_view("<TITLE"),
    std::string_view("<B"),
    std::string_view("<BODY"),
    std::string_view("<BR"),
    std::string_view("<P"),
    std::string_view("<!--"),
};

using namespace std::string_view_literals;

// The sv suffix takes the length from the literal, so signatures with zero bytes keep their full
// length. The byte order marks must be tried before the scan for binary bytes, since UTF-16 text
// in Latin letters is full of zeros.
constexpr std::array kPrefixes = {
    ExactPrefix{"%PDF-"sv, "application/pdf"sv},
    ExactPrefix{"%!PS-Adobe-"sv, "application/postscript"sv},
    ExactPrefix{"\xFE\xFF"sv, "text/plain; charset=utf-16be"sv},
    ExactPrefix{"\xFF\xFE"sv, "text/plain; charset=utf-16le"sv},
    ExactPrefix{"\xEF\xBB\xBF"sv, "text/plain; charset=utf-8"sv},
    ExactPrefix{"\x00\x00\x01\x00"sv, "image/x-icon"sv},
    ExactPrefix{"\x00\x00\x02\x00"sv, "image/x-icon"sv},
    ExactPrefix{"BM"sv, "image/bmp"sv},
    ExactPrefix{"GIF87a"sv, "image/gif"sv},
    ExactPrefix{"GIF89a"sv, "image/gif"sv},
    ExactPrefix{"\x89PNG\x0D\x0A\x1A\x0A"sv, "image/png"sv},
    ExactPrefix{"\xFF\xD8\xFF"sv, "image/jpeg"sv},
    ExactPrefix{"ID3"sv, "audio/mpeg"sv},
    ExactPrefix{"OggS\x00"sv, "application/ogg"sv},
    ExactPrefix{"MThd\x00\x00\x00\x06"sv, "audio/midi"sv},
    ExactPrefix{"\x1A\x45\xDF\xA3"sv, "video/webm"sv},
    ExactPrefix{"wOFF"sv, "font/woff"sv},
    ExactPrefix{"wOF2"sv, "font/woff2"sv},
    ExactPrefix{"\x00\x01\x00\x00"sv, "font/ttf"sv},
    ExactPrefix{"OTTO"sv, "font/otf"sv},
    ExactPrefix{"ttcf"sv, "font/collection"sv},
    ExactPrefix{"\x1F\x8B\x08"sv, "application/x-gzip"sv},
    ExactPrefix{"PK\x03\x04"sv, "application/zip"sv},
    ExactPrefix{"Rar!\x1A\x07\x00"sv, "application/x-rar-compressed"sv},
    ExactPrefix{"Rar!\x1A\x07\x01\x00"sv, "application/x-rar-compressed"sv},
    ExactPrefix{"\x00\x61\x73\x6D"sv, "application/wasm"sv},
};

// The A after a zero byte is written \x41 because a hex escape takes in the hex digits that follow
// it: \x00A would be one byte, 0x0A.
constexpr std::array kMasked = {
    MaskedPattern{"RIFF\x00\x00\x00\x00WEBPVP"sv,
                  "\xFF\xFF\xFF\xFF\x00\x00\x00\x00\xFF\xFF\xFF\xFF\xFF\xFF"sv, "image/webp"sv},
    MaskedPattern{"FORM\x00\x00\x00\x00\x41IFF"sv,
                  "\xFF\xFF\xFF\xFF\x00\x00\x00\x00\xFF\xFF\xFF\xFF"sv, "audio/aiff"sv},
    MaskedPattern{"RIFF\x00\x00\x00\x00\x41VI "sv,
                  "\xFF\xFF\xFF\xFF\x00\x00\x00\x00\xFF\xFF\xFF\xFF"sv, "video/avi"sv},
    MaskedPattern{"RIFF\x00\x00\x00\x00WAVE"sv,
                  "\xFF\xFF\xFF\xFF\x00\x00\x00\x00\xFF\xFF\xFF\xFF"sv, "audio/wave"sv},
};

// An MP4 file: a box whose size is a multiple of 4, of type "ftyp", naming
// an "mp4" brand.
bool isMp4(std::string_view data) {
  if (data.size() < 12) return false;
  auto byte = [&](size_t i) { return static_cast<unsigned char>(data[i]); };
  // Big-endian: 00 00 00 18 gives 24. Widening before the shift keeps a first byte of 0x80 or more
  // from overflowing int.
  size_t boxSize =
      (size_t(byte(0)) << 24) | (size_t(byte(1)) << 16) | (size_t(byte(2)) << 8) | byte(3);
  // The caller cuts data to 512 bytes, so a larger box is turned down even if the body holds it
  // whole. A size of 0 gets through but leaves the loop below nothing to do.
  if (data.size() < boxSize || boxSize % 4 != 0) return false;
  if (data.substr(4, 4) != "ftyp") return false;
  // With a size of 24 the brands at 8, 16 and 20 are compared; three characters suffice, so "mp41"
  // and "mp42" both count.
  for (size_t st = 8; st < boxSize; st += 4) {
    if (st == 12) continue;  // the minor version
    if (data.substr(st, 3) == "mp4") return true;
  }
  return false;
}

// Tab, line feed, form feed, carriage return and escape (0x1B) pass as text, and so do bytes from
// 0x20 up, which lets UTF-8 through.
bool isBinaryByte(unsigned char c) {
  return c <= 0x08 || c == 0x0B || (c >= 0x0E && c <= 0x1A) || (c >= 0x1C && c <= 0x1F);
}

}  // namespace

std::string sniffContentType(std::string_view body) {
  std::string_view data = body.substr(0, kSniffLength);
  for (std::string_view tag : kHtmlTags) {
    if (matchesHtmlTag(data, tag)) return "text/html; charset=utf-8";
  }
  if (skipWhitespace(data).starts_with("<?xml")) return "text/xml; charset=utf-8";
  for (const ExactPrefix& p : kPrefixes) {
    if (data.starts_with(p.prefix)) return std::string(p.type);
  }
  for (const MaskedPattern& p : kMasked) {
    if (matchesMasked(data, p)) return std::string(p.type);
  }
  if (isMp4(data)) return "video/mp4";
  // An empty body matches nothing above, skips this loop and is called plain text.
  for (unsigned char c : data) {
    if (isBinaryByte(c)) return "application/octet-stream";
  }
  return "text/plain; charset=utf-8";
}

}  // namespace qv
