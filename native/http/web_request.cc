/*
 * Turns received request fields into the URL, headers and body flag a web script takes; one pass
 * over the headers also finds the authority and any framing header, which the later steps use.
 */
#include "http/web_request.h"

#include <ada.h>

#include "base/text.h"
#include "http/reply.h"

namespace qv {

WebRequestParts webRequestParts(const RequestFields& fields, std::string_view listenerAuthority) {
  WebRequestParts parts;
  std::string_view authority = listenerAuthority;
  bool framed = false;
  parts.headers.reserve(fields.headers.size());
  for (const auto& [name, value] : fields.headers) {
    if (!isHeaderName(name)) continue;
    std::string lower = asciiLowered(name);
    // The last Host line wins: after "a" and then "b:81", the URL gets b:81.
    if (lower == "host") authority = value;
    if (lower == "content-length" || lower == "transfer-encoding") framed = true;
    parts.headers.emplace_back(std::move(lower), value);
  }
  std::string target = fields.target.path;
  if (!fields.target.query.empty()) target += "?" + fields.target.query;
  // A target without a leading slash, such as an absolute URL, is parsed as it stands and ignores
  // the authority.
  parts.url = target.starts_with("/") ? "http://" + std::string(authority) + target : target;
  auto url = ada::parse<ada::url_aggregator>(parts.url);
  if (url) {
    parts.url = std::string(url->get_href());
    parts.parsed = true;
  }
  parts.hasBody =
      (!fields.body.empty() || framed) && fields.method != "GET" && fields.method != "HEAD";
  return parts;
}

}  // namespace qv
