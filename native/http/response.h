// HTTP replies as they go on the wire: a script's reply and the host's own
// plain-text replies.
#pragma once

#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "http/reply.h"

namespace qv {

using HttpResponse = boost::beast::http::response<boost::beast::http::string_body>;

// What the reply depends on in the request it answers.
struct ReplyContext {
  unsigned version = 11;  // 10 or 11
  bool head = false;      // a HEAD request gets no body
  bool keepAlive = true;  // the request allows the connection to stay open
};

// A script's reply: canonical header names, each set to its one value, a Date,
// a sniffed Content-Type when none is named and the body is not empty, and no
// Content-Length unless the script set one, whose value is then the body's
// length whatever the script gave (without one, HTTP/1.1 gets chunked coding
// and an HTTP/1.0 connection is closed after the body). 204 and 304 carry no
// body and no length.
HttpResponse scriptResponse(WebResponse reply, const ReplyContext& request);

// The reply of a web Response (reply.fields set): its fields as given, every
// repeated one on a line of its own, a Date unless it has one, and the body
// with its Content-Length (a HEAD request gets the length, not the body); a
// streamed body (reply.stream) has chunked coding instead, or on HTTP/1.0 the
// connection's end.
// Framing fields among reply.fields are left out; 204 and 304 carry no body.
HttpResponse webResponse(WebResponse reply, const ReplyContext& request);

// A reply of the host itself: Content-Type "text/plain; charset=utf-8",
// X-Content-Type-Options "nosniff", body the message and a line feed.
HttpResponse plainResponse(unsigned status, std::string_view message, const ReplyContext& request);

// The head of a script's reply where it is simple, written straight into
// head without building the message: an HTTP/1.1 request other than HEAD, a
// status that allows a body, and no Connection or Content-Length header, nor
// two names of one header, nor a value too long for a message field. The
// bytes are those that renderHead gives for scriptResponse(reply, request),
// with Connection "close" added unless request.keepAlive; returns what follows
// the body, or nothing (head then unspecified) when the reply is not simple.
std::optional<std::string_view> renderSimpleReply(const WebResponse& reply,
                                                  const ReplyContext& request, std::string& head);

// The bytes of a response on the wire around its body, so that the body is
// written from where it lies: the status line, the fields and, when chunked,
// the size line of the body's one chunk in head (replaced); the returned text
// follows the body (the end of the chunk and the last chunk). The reply to a
// HEAD request (toHead) has the fields alone, whatever they announce.
std::string_view renderHead(const HttpResponse& response, std::string& head, bool toHead = false);

}  // namespace qv
