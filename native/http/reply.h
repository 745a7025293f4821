// The reply a script hands back for one request, as the HTTP host reads it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv {

struct WebResponse {
  int64_t status = 0;
  std::map<std::string, std::string> headers;
  std::string body;
  // The reply of a web Response: its header list (repeated names kept) in
  // place of headers.
  std::optional<std::vector<std::pair<std::string, std::string>>> fields;
};

// Decodes the JSON text of a reply: member names match "status", "headers"
// and "body" without regard to case, other members are ignored, null stands
// for an empty value, and a lone UTF-16 surrogate for U+FFFD. Nothing when the
// text is not such a reply or its status lies outside 200..599.
std::optional<WebResponse> decodeReply(std::string text);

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
