/*
 * Decides from a request's HTTP version and its Host, Transfer-Encoding and Content-Length fields
 * whether it can go on. Once Host is in order, a request without Transfer-Encoding is accepted at
 * once; otherwise its codings are folded into a count and two flags that give the verdict.
 */
#include "http/header_check.h"

#include <string_view>

#include "base/text.h"

namespace qv {

namespace http = boost::beast::http;

HeaderVerdict checkRequestHeader(const http::request_header<http::fields>& header) {
  size_t hosts = header.count(http::field::host);
  if (hosts > 1 || (hosts == 0 && header.version() >= 11)) return HeaderVerdict::BadRequest;

  auto codings = header.equal_range(http::field::transfer_encoding);
  if (codings.first == codings.second) return HeaderVerdict::Accept;
  if (header.version() < 11 || header.count(http::field::content_length) > 0) {
    return HeaderVerdict::BadRequest;
  }
  // Every field line adds to one list of codings; empty elements do not count.
  size_t chunked = 0;
  bool others = false, lastChunked = false;
  for (auto field = codings.first; field != codings.second; ++field) {
    std::string_view list(field->value().data(), field->value().size());
    while (!list.empty()) {
      size_t comma = list.find(',');
      std::string_view coding = trimSpace(list.substr(0, comma));
      list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
      if (coding.empty()) continue;
      lastChunked = equalsIgnoringAsciiCase(coding, "chunked");
      if (lastChunked) {
        ++chunked;
      } else {
        others = true;
      }
    }
  }
  // "chunked, gzip" fails here, as does a value of commas alone, which leaves lastChunked false.
  // "gzip, chunked" passes with others set and becomes NotImplemented.
  if (!lastChunked || chunked > 1) return HeaderVerdict::BadRequest;
  return others ? HeaderVerdict::NotImplemented : HeaderVerdict::Accept;
}

}  // namespace qv
