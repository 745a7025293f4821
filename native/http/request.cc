/*
 * Splits a request target into path and query, decodes query pairs, and gathers a request's fields
 * into the texts a script sees. parseRequestTarget leaves the query raw, and scriptRequest later
 * has parseQuery decode it. Percent-decoding can yield arbitrary bytes, so scriptRequest repairs
 * names and values to valid UTF-8 after decoding, not before.
 */
#include "http/request.h"

#include <cctype>

#include "base/text.h"

namespace qv {

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes percent-escapes (and "+" as a space when plusAsSpace). Nothing when
// an escape is malformed.
std::optional<std::string> unescape(std::string_view text, bool plusAsSpace) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '%') {
      // Both digits must exist: in "/%4" the "%" is at 1 and the size is 3, so 1 + 2 >= 3 refuses
      // it.
      if (i + 2 >= text.size()) return std::nullopt;
      int high = hexValue(text[i + 1]), low = hexValue(text[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      out += static_cast<char>(high * 16 + low);
      // Together with the loop's own step this passes the three bytes of the escape.
      i += 2;
    } else if (c == '+' && plusAsSpace) {
      out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

bool isUnreserved(unsigned char c) {
  return std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~';
}

// Bytes that a path may hold unescaped.
bool isPathByte(unsigned char c) {
  if (isUnreserved(c)) return true;
  switch (c) {
    case '$':
    case '&':
    case '+':
    case ',':
    case '/':
    case ':':
    case ';':
    case '=':
    case '@':
      return true;
    default:
      return false;
  }
}

// Bytes that a client's escaped path may hold as they are.
bool isValidEscapedPathByte(unsigned char c) {
  // "%" may pass here because escapedPath has already had unescape check the escapes.
  if (isPathByte(c)) return true;
  switch (c) {
    case '!':
    case '\'':
    case '(':
    case ')':
    case '*':
    case '[':
    case ']':
    case '%':
      return true;
    default:
      return false;
  }
}

// Needs the decoded path: "%" is not a path byte, so text still escaped would be escaped twice,
// "%41" becoming "%2541".
std::string escapePath(std::string_view path) {
  std::string out;
  for (unsigned char c : path) {
    if (isPathByte(c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      appendHex(out, c, 2, true);
    }
  }
  return out;
}

// The escaped form of a raw path: as the client sent it when that is a valid
// escaping, else the decoded path escaped anew.
std::optional<std::string> escapedPath(std::string_view raw) {
  // Decoding comes first even when the raw text is returned, since it is what finds malformed
  // escapes. "/%41" stays as sent, while the quote in /a%41"b is no valid byte, so the decoded
  // /aA"b becomes /aA%22b.
  std::optional<std::string> decoded = unescape(raw, false);
  if (!decoded) return std::nullopt;
  for (unsigned char c : raw) {
    if (!isValidEscapedPathByte(c)) return escapePath(*decoded);
  }
  return std::string(raw);
}

}  // namespace

std::optional<RequestTarget> parseRequestTarget(std::string_view target) {
  if (target == "*") return RequestTarget{"*", ""};
  if (!target.starts_with("/")) {
    // Absolute form: scheme "://" authority, then the path.
    size_t scheme = target.find("://");
    if (scheme == std::string_view::npos || scheme == 0) return std::nullopt;
    for (char c : target.substr(0, scheme)) {
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') {
        return std::nullopt;
      }
    }
    target.remove_prefix(scheme + 3);
    size_t pathStart = target.find_first_of("/?");
    target = pathStart == std::string_view::npos ? std::string_view() : target.substr(pathStart);
  }
  // Runs before the split, so it covers path and query alike. Bytes from 0x80 up pass here and are
  // escaped later if they are in the path.
  for (unsigned char c : target) {
    if (c < 0x20 || c == 0x7F) return std::nullopt;
  }
  RequestTarget out;
  size_t question = target.find('?');
  if (question != std::string_view::npos) {
    out.query = std::string(target.substr(question + 1));
    target = target.substr(0, question);
  }
  std::optional<std::string> path = escapedPath(target);
  if (!path) return std::nullopt;
  out.path = std::move(*path);
  return out;
}

TextGroups parseQuery(std::string_view query) {
  TextGroups values;
  while (!query.empty()) {
    size_t amp = query.find('&');
    // Without a further "&", amp is npos: the pair takes the rest, and the emptied query ends the
    // loop.
    std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    if (pair.empty() || pair.find(';') != std::string_view::npos) continue;
    // The first "=" splits, so "k=a=b" gives "a=b". Splitting before decoding keeps an escaped "="
    // or "&" inside its name or value.
    size_t equals = pair.find('=');
    std::string_view rawName = pair.substr(0, equals);
    std::string_view rawValue =
        equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1);
    std::optional<std::string> name = unescape(rawName, true);
    std::optional<std::string> value = unescape(rawValue, true);
    if (!name || !value) continue;
    values[*name].push_back(std::move(*value));
  }
  return values;
}

namespace {

// The text itself when it is valid UTF-8, which it nearly always is; else its
// repaired copy.
std::string validUtf8(std::string text) {
  return isValidUtf8(text) ? std::move(text) : toValidUtf8(text);
}

}  // namespace

ScriptRequest scriptRequest(RequestFields request) {
  ScriptRequest out;
  for (auto& [name, value] : request.headers) {
    std::string key = validUtf8(asciiLowered(name));
    // Compared after lowering, so "Host" is left out too.
    if (key == "host") continue;
    out.headers[std::move(key)].push_back(validUtf8(std::move(value)));
  }
  for (auto& [name, values] : parseQuery(request.target.query)) {
    // Names that differ as bytes can become equal once repaired, such as %FF and %FE, so values
    // are appended to a list that may already hold some.
    std::vector<std::string>& list = out.query[validUtf8(name)];
    for (std::string& value : values) list.push_back(validUtf8(std::move(value)));
  }
  out.body = validUtf8(std::move(request.body));
  out.method = validUtf8(std::move(request.method));
  // The path needs no repair: it is "*" or came from escapedPath, which leaves only ASCII bytes.
  out.path = std::move(request.target.path);
  return out;
}

}  // namespace qv
