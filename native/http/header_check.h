// Checks of a request's header before its body is read: the framing must be
// one the server and any intermediary read alike, and the host must be named
// once.
#pragma once

#include <boost/beast/http/fields.hpp>
#include <boost/beast/http/message.hpp>

namespace qv {

enum class HeaderVerdict {
  Accept,
  BadRequest,      // 400: ambiguous framing, or Host missing or repeated
  NotImplemented,  // 501: a transfer coding other than chunked
};

// Transfer-Encoding must end in chunked, name it once, come without
// Content-Length and only on HTTP/1.1; any other coding before chunked is
// not implemented. HTTP/1.1 requests carry exactly one Host, others at most one.
HeaderVerdict checkRequestHeader(
    const boost::beast::http::request_header<boost::beast::http::fields>& header);

}  // namespace qv
