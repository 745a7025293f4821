// The host side of the fetch global: requests go to the session's fetch
// client; each response comes back through the bootstrap's bridge
// (fetchSettled), which hands it to the fetch script.
#include <cstdlib>
#include <optional>
#include <string>

#include "engine/activity.h"
#include "engine/session_record.h"
#include "engine/value.h"
#include "web/fetch_client.h"
#include "web/natives.h"

namespace qv::web {

namespace {

JSValue headerArray(JSContext* ctx, const HeaderList& headers) {
  JSValue array = JS_NewArray(ctx);
  uint32_t index = 0;
  for (const auto& [name, value] : headers) {
    JS_SetPropertyUint32(ctx, array, index++, byteString(ctx, name));
    JS_SetPropertyUint32(ctx, array, index++, byteString(ctx, value));
  }
  return array;
}

// The memory manager of a body's ArrayBuffer: the block is the C heap's.
void* reallocBody(JSRuntime*, void*, void* bytes, size_t size) {
  if (size == 0) {
    std::free(bytes);
    return nullptr;
  }
  return std::realloc(bytes, size);
}

// {status, statusText, headers: [name, value, ...], body: ArrayBuffer, url,
// redirected}, or {error} for a network error. The body's bytes become the
// ArrayBuffer's own, without a copy.
JSValue responseObject(JSContext* ctx, FetchResponse& response) {
  JSValue object = JS_NewObject(ctx);
  JSValue body = JS_UNDEFINED;
  if (response.error.empty()) {
    size_t size = response.body.size();
    uint8_t* bytes = response.body.release();
    body = JS_NewArrayBuffer(ctx, bytes, size, 0, reallocBody, nullptr, false);
    if (JS_IsException(body)) {
      std::free(bytes);
      JsValue(ctx, JS_GetException(ctx));
      response.error = "out of memory while reading the response";
    }
  }
  if (!response.error.empty()) {
    JS_SetPropertyStr(ctx, object, "error",
                      JS_NewStringLen(ctx, response.error.data(), response.error.size()));
    return object;
  }
  JS_SetPropertyStr(ctx, object, "status", JS_NewInt32(ctx, static_cast<int32_t>(response.status)));
  JS_SetPropertyStr(ctx, object, "statusText", byteString(ctx, response.statusText));
  JS_SetPropertyStr(ctx, object, "headers", headerArray(ctx, response.headers));
  JS_SetPropertyStr(ctx, object, "body", body);
  JS_SetPropertyStr(ctx, object, "url",
                    JS_NewStringLen(ctx, response.url.data(), response.url.size()));
  JS_SetPropertyStr(ctx, object, "redirected", JS_NewBool(ctx, response.redirected));
  return object;
}

// The session's fetch client, started by the first fetch: an activity that
// keeps the loop alive while a request is in flight.
class FetchActivity : public Activity {
 public:
  bool busy() const override { return client && client->busy(); }
  void shutdown() override { client.reset(); }

  std::unique_ptr<FetchClient> client;
};

// Engine thread: passes a response to bridge.fetchSettled(id, response).
void settle(SessionRecord& record, int64_t id, FetchResponse& response) {
  JSContext* ctx = record.ctx;
  JsValue idValue(ctx, JS_NewInt64(ctx, id));
  JsValue object(ctx, responseObject(ctx, response));
  JsValue method(ctx, JS_GetPropertyStr(ctx, record.bridge, "fetchSettled"));
  JSValueConst args[] = {idValue.get(), object.get()};
  JsValue result(ctx, method.isException() ? JS_EXCEPTION
                                           : JS_Call(ctx, method.get(), record.bridge, 2, args));
  if (result.isException() && !record.fatalError()) record.fail(jsError(ctx));
}

// fetchStart(method, url, [name, value, ...], body (a Uint8Array or null),
// redirect) → the request's id.
JSValue fetchStart(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  FetchRequest request;
  request.method = toStdString(ctx, argv[0]);
  request.url = toStdString(ctx, argv[1]);
  request.redirect = toStdString(ctx, argv[4]);
  int64_t length = 0;
  if (JS_HasException(ctx) || JS_GetLength(ctx, argv[2], &length)) return JS_EXCEPTION;
  for (int64_t i = 0; i + 1 < length; i += 2) {
    JsValue name(ctx, JS_GetPropertyInt64(ctx, argv[2], i));
    JsValue value(ctx, JS_GetPropertyInt64(ctx, argv[2], i + 1));
    std::optional<std::string> nameBytes = byteStringBytes(ctx, name.get());
    std::optional<std::string> valueBytes = byteStringBytes(ctx, value.get());
    if (JS_HasException(ctx)) return JS_EXCEPTION;
    if (!nameBytes || !valueBytes) return JS_ThrowTypeError(ctx, "header is not a ByteString");
    request.headers.emplace_back(std::move(*nameBytes), std::move(*valueBytes));
  }
  if (!JS_IsNull(argv[3])) {
    auto bytes = uint8ArrayBytes(ctx, argv[3]);
    if (!bytes) return JS_EXCEPTION;
    request.body.emplace(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  }
  if (JS_HasException(ctx)) return JS_EXCEPTION;
  SessionRecord& record = SessionRecord::of(ctx);
  auto* fetches = record.find<FetchActivity>();
  if (!fetches) fetches = &record.add(std::make_unique<FetchActivity>());
  if (!fetches->client) {
    auto client = FetchClient::start(record.events, [&record](int64_t id, FetchResponse response) {
      settle(record, id, response);
    });
    if (!client) return throwError(ctx, client.error());
    fetches->client = std::move(*client);
  }
  int64_t id = record.takeId();
  fetches->client->submit(id, std::move(request));
  return JS_NewInt64(ctx, id);
}

// fetchAbort(id): drops a request in flight; its response never arrives.
JSValue fetchAbort(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  int64_t id = 0;
  if (JS_ToInt64(ctx, &id, argv[0])) return JS_EXCEPTION;
  auto* fetches = SessionRecord::of(ctx).find<FetchActivity>();
  if (fetches && fetches->client) fetches->client->abort(id);
  return JS_UNDEFINED;
}

}  // namespace

void bindFetch(JSContext* ctx, JSValueConst natives) {
  bind(ctx, natives, "fetchStart", 5, fetchStart);
  bind(ctx, natives, "fetchAbort", 1, fetchAbort);
}

}  // namespace qv::web
