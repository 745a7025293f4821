#include "http_reply.h"

#include <cctype>
#include <limits>
#include <nlohmann/json.hpp>

namespace qv {

namespace {

using json = nlohmann::ordered_json;

std::string lowerCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool decodeStatus(const json& value, int64_t& status) {
  if (value.is_null()) return true;
  if (value.is_number_integer() && !value.is_number_unsigned()) {
    status = value.get<int64_t>();
    return true;
  }
  if (value.is_number_unsigned()) {
    uint64_t n = value.get<uint64_t>();
    if (n > uint64_t(std::numeric_limits<int64_t>::max())) return false;
    status = int64_t(n);
    return true;
  }
  return false;
}

// A JSON string, or null for an empty text.
bool decodeText(const json& value, std::string& text) {
  if (value.is_null()) return true;
  if (!value.is_string()) return false;
  text = value.get<std::string>();
  return true;
}

bool decodeHeaders(const json& value, std::map<std::string, std::string>& headers) {
  if (value.is_null()) return true;
  if (!value.is_object()) return false;
  for (const auto& [name, headerValue] : value.items()) {
    std::string text;
    if (!decodeText(headerValue, text)) return false;
    headers[name] = std::move(text);
  }
  return true;
}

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

}  // namespace

std::optional<WebResponse> decodeReply(std::string_view text) {
  json document = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (document.is_discarded()) return std::nullopt;
  WebResponse reply;
  if (document.is_object()) {
    // Members are decoded in the order written; a later spelling of the same
    // name overrides an earlier one.
    for (const auto& [name, value] : document.items()) {
      std::string key = lowerCase(name);
      bool ok = true;
      if (key == "status") {
        ok = decodeStatus(value, reply.Status);
      } else if (key == "headers") {
        ok = decodeHeaders(value, reply.Headers);
      } else if (key == "body") {
        ok = decodeText(value, reply.Body);
      }
      if (!ok) return std::nullopt;
    }
  } else if (!document.is_null()) {
    return std::nullopt;
  }
  if (uint64_t(reply.Status) - 200 > 399) return std::nullopt;
  return reply;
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
    auto byte = static_cast<unsigned char>(c);
    c = static_cast<char>(upper ? std::toupper(byte) : std::tolower(byte));
    upper = c == '-';
  }
  return out;
}

}  // namespace qv
