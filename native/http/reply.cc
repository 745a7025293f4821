/*
 * Turns the JSON text of a script's reply into a WebResponse and checks header names and sizes.
 * decodeReply first rewrites lone surrogate escapes, then has ReplyReader fill the reply while the
 * parser reports tokens, and last checks the status range and the header lengths. The reader knows
 * its place from the nesting depth and the member last named, and it refuses a token by returning
 * false, which ends the parse. The header-name functions stand apart from that state and work on
 * the text they are given.
 */
#include "http/reply.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>
#include <nlohmann/json.hpp>

#include "base/text.h"

namespace qv {

namespace {

// The parameter is unsigned because std::isalnum is undefined for a negative char. In the default
// C locale, bytes from 0x80 up are no token bytes.
bool isTokenByte(unsigned char c) {
  if (std::isalnum(c)) return true;
  switch (c) {
    case '!':
    case '#':
    case '$':
    case '%':
    case '&':
    case '\'':
    case '*':
    case '+':
    case '-':
    case '.':
    case '^':
    case '_':
    case '`':
    case '|':
    case '~':
      return true;
    default:
      return false;
  }
}

// Decodes a reply while the JSON reader walks the text, without building a
// document. A callback that returns false stops the reader with a failure.
class ReplyReader : public nlohmann::json_sax<nlohmann::json> {
 public:
  WebResponse reply;

  // A null "headers" drops what an earlier member of that name stored, while a second headers
  // object adds to the same map.
  bool null() override {
    if (depth_ == 1 && member_ == Member::Headers) reply.headers.clear();
    return scalar(ScalarKind::Null, {});
  }
  bool boolean(bool) override { return scalar(ScalarKind::Other, {}); }
  bool number_integer(number_integer_t value) override { return status(value); }
  bool number_unsigned(number_unsigned_t value) override {
    // A cast would wrap such a value, 18446744073709551615 becoming -1. Passed on as Other, it is
    // refused as a status but still accepted inside an ignored member.
    if (value > uint64_t(std::numeric_limits<int64_t>::max())) return scalar(ScalarKind::Other, {});
    return status(static_cast<int64_t>(value));
  }
  // 200.0 and 2e2 arrive here, so neither counts as a status although both equal 200.
  bool number_float(number_float_t, const string_t&) override {
    return scalar(ScalarKind::Other, {});
  }
  bool string(string_t& value) override { return scalar(ScalarKind::String, std::move(value)); }
  bool binary(binary_t&) override { return false; }

  bool start_object(std::size_t) override {
    if (depth_ == 0 || (depth_ == 1 && member_ == Member::Headers)) {
      ++depth_;
      return true;
    }
    return container();
  }
  bool end_object() override {
    --depth_;
    if (depth_ == 1) member_ = Member::Other;  // the headers object ended
    return true;
  }
  bool start_array(std::size_t) override {
    if (depth_ == 0) return false;
    return container();
  }
  bool end_array() override {
    --depth_;
    return true;
  }
  // Names inside an ignored member change nothing, so the inner "status" of {"other":{"status":1}}
  // cannot reach the reply.
  bool key(string_t& name) override {
    if (depth_ == 1) {
      member_ = equalsIgnoringAsciiCase(name, "status")    ? Member::Status
                : equalsIgnoringAsciiCase(name, "headers") ? Member::Headers
                : equalsIgnoringAsciiCase(name, "body")    ? Member::Body
                                                           : Member::Other;
    } else if (depth_ == 2 && member_ == Member::Headers) {
      header_ = name;
    }
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  enum class Member { Status, Headers, Body, Other };
  enum class ScalarKind { Null, String, Other };

  // Arrays and objects are allowed only as members that the reply ignores.
  bool container() {
    // At depth 2 under "headers" a nested value is refused, as in {"headers":{"a":[1]}}. Anything
    // deeper can only lie inside an ignored member.
    bool allowed =
        depth_ == 1 ? member_ == Member::Other : !(depth_ == 2 && member_ == Member::Headers);
    ++depth_;
    return allowed;
  }

  // Integers in other places count as Other: refused as a body or a header value, accepted in an
  // ignored member.
  bool status(int64_t value) {
    if (depth_ == 1 && member_ == Member::Status) {
      reply.status = value;
      return true;
    }
    return scalar(ScalarKind::Other, {});
  }

  // Takes text: the reader's own buffer, refilled for every token.
  bool scalar(ScalarKind kind, std::string&& text) {
    // A top-level null parses, but status stays 0 and the range check in decodeReply then refuses
    // it.
    if (depth_ == 0) return kind == ScalarKind::Null;  // null: an all-empty reply
    if (depth_ == 1) {
      switch (member_) {
        case Member::Status:
          return kind == ScalarKind::Null;  // integers come through status()
        case Member::Headers:
          return kind == ScalarKind::Null;  // cleared in null()
        case Member::Body:
          // A null body leaves an earlier one in place: {"body":"x","Body":null} keeps "x".
          if (kind == ScalarKind::String) reply.body = std::move(text);
          return kind != ScalarKind::Other;
        case Member::Other:
          return true;
      }
    }
    if (depth_ == 2 && member_ == Member::Headers) {
      if (kind == ScalarKind::Other) return false;
      // For null the text is empty, so the header becomes "". A repeated name overwrites the
      // earlier value, but names that differ in case are separate entries.
      reply.headers[header_] = std::move(text);
      return true;
    }
    return true;  // inside an ignored member
  }

  int depth_ = 0;
  Member member_ = Member::Other;
  std::string header_;
};

// The UTF-16 unit of the escape "\\uXXXX" at json[at], or -1.
int escapedUnit(std::string_view json, size_t at) {
  if (json.size() < at + 6 || json[at + 1] != 'u') return -1;
  unsigned unit = 0;
  const char* digits = json.data() + at + 2;
  auto [end, ec] = std::from_chars(digits, digits + 4, unit, 16);
  // The end must lie four digits on, since from_chars also succeeds on a shorter run: "12G4" would
  // read as 0x12.
  return ec == std::errc() && end == digits + 4 ? static_cast<int>(unit) : -1;
}

bool isHighSurrogate(int unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(int unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

void replaceLoneSurrogateEscapes(std::string& json) {
  for (size_t at = json.find('\\'); at != std::string::npos; at = json.find('\\', at)) {
    int unit = escapedUnit(json, at);
    if (isHighSurrogate(unit) && isLowSurrogate(escapedUnit(json, at + 6))) {
      at += 12;
    } else if (isHighSurrogate(unit) || isLowSurrogate(unit)) {
      // Four digits replace four, so the text keeps its length and the scan its place.
      json.replace(at + 2, 4, "FFFD");
      at += 6;
    } else {
      at += 2;  // any other escape, so that an escaped backslash starts none
    }
  }
}

std::optional<WebResponse> decodeReply(std::string text) {
  replaceLoneSurrogateEscapes(text);
  ReplyReader reader;
  if (!nlohmann::json::sax_parse(text, &reader)) return std::nullopt;
  // In unsigned arithmetic one comparison checks both ends: 199 - 200 wraps to a huge number, 599
  // gives 399 and passes, 600 gives 400 and fails.
  if (uint64_t(reader.reply.status) - 200 > 399 || !fitsHeaderFields(reader.reply)) {
    return std::nullopt;
  }
  return std::move(reader.reply);
}

bool fitsHeaderFields(const WebResponse& reply) {
  return std::all_of(reply.headers.begin(), reply.headers.end(), [](const auto& header) {
    const auto& [name, value] = header;
    return !isHeaderName(name) ||
           (name.size() <= kHeaderFieldLimit && value.size() <= kHeaderFieldLimit);
  });
}

bool isHeaderName(std::string_view name) {
  if (name.empty()) return false;
  for (unsigned char c : name) {
    if (!isTokenByte(c)) return false;
  }
  return true;
}

std::string canonicalHeaderName(std::string_view name) {
  if (!isHeaderName(name)) return std::string(name);
  std::string out(name);
  bool upper = true;
  for (char& c : out) {
    c = upper ? asciiUpper(c) : asciiLower(c);
    // Only "-" starts a new word: "a--b" becomes "A--B", but "x_y" becomes "X_y".
    upper = c == '-';
  }
  return out;
}

}  // namespace qv
