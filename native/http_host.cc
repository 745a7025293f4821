#include "http_host.h"

#include "engine.h"

namespace qv {

// Placeholder until the HTTP host lands: listening is refused.
class HttpListener {};
class ReplySlot {};

HttpHost::HttpHost(JSContext* context) : ctx(context) {}
HttpHost::~HttpHost() = default;

namespace {

JSValue unavailable(JSContext* ctx, JSValueConst, JSValueConst*) {
  return JS_ThrowPlainError(ctx, "serving HTTP is not available yet");
}

}  // namespace

void HttpHost::bind(JSValueConst hostObject) {
  qv::bind(ctx, hostObject, "listen", 2, unavailable);
  qv::bind(ctx, hostObject, "close", 1, unavailable);
  qv::bind(ctx, hostObject, "respond", 2, unavailable);
}

void HttpHost::shutdown() { events.close(); }

}  // namespace qv
