// A request of a web listener in the form its script takes it: the URL
// serialised, the header names checked and lower-cased, whether it has a body.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "http/request.h"

namespace qv {

struct WebRequestParts {
  // The request's URL as a WHATWG URL serialises it: the target, made absolute
  // with the Host header's authority (or the listener's, without one). When it
  // does not parse, the text that did not, and parsed is false.
  std::string url;
  bool parsed = false;
  // The header lines in the order received, each name lower-cased; lines whose
  // name is not an HTTP token are left out.
  std::vector<std::pair<std::string, std::string>> headers;
  // Whether the request carries a body: some bytes, or a Content-Length or
  // Transfer-Encoding header (GET and HEAD never do).
  bool hasBody = false;
};

// listenerAuthority is "hostname:port" of the listener that took the request.
WebRequestParts webRequestParts(const RequestFields& fields, std::string_view listenerAuthority);

}  // namespace qv
