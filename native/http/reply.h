// The reply a script hands back for one request, as the HTTP host reads it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv {

class BodyPipe;

// The HTTP library holds a header field's name and value of at most this many
// bytes each.
constexpr size_t kHeaderFieldLimit = 65533;

struct WebResponse {
  int64_t status = 0;
  std::map<std::string, std::string> headers;
  std::string body;
  // The reply of a web Response: its header list (repeated names kept) in
  // place of headers.
  std::optional<std::vector<std::pair<std::string, std::string>>> fields;
  // A web Response whose body streams: the body comes through this pipe in
  // place of body.
  std::shared_ptr<BodyPipe> stream;
};

// Decodes the JSON text of a reply: member names match "status", "headers"
// and "body" without regard to case, other members are ignored, null stands
// for an empty value, and a lone UTF-16 surrogate for U+FFFD. Nothing when the
// text is not such a reply, its status lies outside 200..599 or a header
// does not fit a field (fitsHeaderFields).
std::optional<WebResponse> decodeReply(std::string text);

// Whether every header that the reply sends (those with valid names) has a
// name and a value of at most kHeaderFieldLimit bytes.
bool fitsHeaderFields(const WebResponse& reply);

// Turns every escape of a lone UTF-16 surrogate in JSON text, which a JSON
// reader refuses and JSON.stringify writes for such a string, into the escape
// of U+FFFD.
void replaceLoneSurrogateEscapes(std::string& json);

// The canonical form of a header name: the first letter and every letter after
// "-" in upper case, the others in lower case. A name holding a byte that may
// not appear in a header name is returned unchanged.
std::string canonicalHeaderName(std::string_view name);

// Whether name is a non-empty HTTP token.
bool isHeaderName(std::string_view name);

}  // namespace qv
