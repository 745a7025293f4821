// The host side of the fetch global: requests go to the session's fetch
// client; each response comes back through the bootstrap's bridge
// (fetchSettled), which hands it to the fetch script.
#include <string>

#include "engine/value.h"
#include "http/host.h"
#include "web/fetch_client.h"
#include "web/natives.h"

namespace qv::web {

namespace {

JSValue headerArray(JSContext* ctx, const HeaderList& headers) {
  JSValue array = JS_NewArray(ctx);
  uint32_t index = 0;
  for (const auto& [name, value] : headers) {
    JS_SetPropertyUint32(ctx, array, index++, latin1String(ctx, name));
    JS_SetPropertyUint32(ctx, array, index++, latin1String(ctx, value));
  }
  return array;
}

// {status, statusText, headers: [name, value, ...], body: ArrayBuffer, url,
// redirected}, or {error} for a network error.
JSValue responseObject(JSContext* ctx, const FetchResponse& response) {
  JSValue object = JS_NewObject(ctx);
  if (!response.error.empty()) {
    JS_SetPropertyStr(ctx, object, "error",
                      JS_NewStringLen(ctx, response.error.data(), response.error.size()));
    return object;
  }
  JS_SetPropertyStr(ctx, object, "status", JS_NewInt32(ctx, static_cast<int32_t>(response.status)));
  JS_SetPropertyStr(ctx, object, "statusText", latin1String(ctx, response.statusText));
  JS_SetPropertyStr(ctx, object, "headers", headerArray(ctx, response.headers));
  JS_SetPropertyStr(
      ctx, object, "body",
      JS_NewArrayBufferCopy(ctx, reinterpret_cast<const uint8_t*>(response.body.data()),
                            response.body.size()));
  JS_SetPropertyStr(ctx, object, "url",
                    JS_NewStringLen(ctx, response.url.data(), response.url.size()));
  JS_SetPropertyStr(ctx, object, "redirected", JS_NewBool(ctx, response.redirected));
  return object;
}

// Engine thread: passes a response to bridge.fetchSettled(id, response).
void settle(HttpHost& host, int64_t id, const FetchResponse& response) {
  JSContext* ctx = host.ctx;
  JsValue idValue(ctx, JS_NewInt64(ctx, id));
  JsValue object(ctx, responseObject(ctx, response));
  JsValue method(ctx, JS_GetPropertyStr(ctx, host.bridge, "fetchSettled"));
  JSValueConst args[] = {idValue.get(), object.get()};
  JsValue result(
      ctx, method.isException() ? JS_EXCEPTION : JS_Call(ctx, method.get(), host.bridge, 2, args));
  if (result.isException() && !host.err) host.err = jsError(ctx);
}

// fetchStart(method, url, [name, value, ...], body (a Uint8Array or null),
// redirect) → the request's id.
JSValue fetchStart(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  HttpHost& host = HttpHost::of(ctx);
  FetchRequest request;
  request.method = toStdString(ctx, argv[0]);
  request.url = toStdString(ctx, argv[1]);
  request.redirect = toStdString(ctx, argv[4]);
  int64_t length = 0;
  if (JS_HasException(ctx) || JS_GetLength(ctx, argv[2], &length)) return JS_EXCEPTION;
  for (int64_t i = 0; i + 1 < length; i += 2) {
    JsValue name(ctx, JS_GetPropertyInt64(ctx, argv[2], i));
    JsValue value(ctx, JS_GetPropertyInt64(ctx, argv[2], i + 1));
    request.headers.emplace_back(toStdString(ctx, name.get()), toStdString(ctx, value.get()));
  }
  if (!JS_IsNull(argv[3])) {
    auto bytes = uint8ArrayBytes(ctx, argv[3]);
    if (!bytes) return JS_EXCEPTION;
    request.body.emplace(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  }
  if (JS_HasException(ctx)) return JS_EXCEPTION;
  if (!host.fetches) {
    auto client = FetchClient::start(
        host.events, [&host](int64_t id, FetchResponse response) { settle(host, id, response); });
    if (!client) return throwError(ctx, client.error());
    host.fetches = std::move(*client);
  }
  int64_t id = host.takeId();
  host.fetches->submit(id, std::move(request));
  return JS_NewInt64(ctx, id);
}

// fetchAbort(id): drops a request in flight; its response never arrives.
JSValue fetchAbort(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  HttpHost& host = HttpHost::of(ctx);
  int64_t id = 0;
  if (JS_ToInt64(ctx, &id, argv[0])) return JS_EXCEPTION;
  if (host.fetches) host.fetches->abort(id);
  return JS_UNDEFINED;
}

}  // namespace

void bindFetch(JSContext* ctx, JSValueConst natives) {
  bind(ctx, natives, "fetchStart", 5, fetchStart);
  bind(ctx, natives, "fetchAbort", 1, fetchAbort);
}

}  // namespace qv::web
