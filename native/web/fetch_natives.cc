// The host side of the fetch global: requests go to the session's fetch
// client; each response comes back through the bootstrap's bridge
// (fetchSettled) when its headers arrive, and its body in parts after it
// (fetchBody), which the fetch script turns into the body stream.
#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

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

// {status, statusText, headers: [name, value, ...], url, redirected}, or
// {error} for a network error.
JSValue responseObject(JSContext* ctx, const FetchResponse& response) {
  JSValue object = JS_NewObject(ctx);
  if (!response.error.empty()) {
    JS_SetPropertyStr(ctx, object, "error",
                      JS_NewStringLen(ctx, response.error.data(), response.error.size()));
    return object;
  }
  JS_SetPropertyStr(ctx, object, "status", JS_NewInt32(ctx, static_cast<int32_t>(response.status)));
  JS_SetPropertyStr(ctx, object, "statusText", byteString(ctx, response.statusText));
  JS_SetPropertyStr(ctx, object, "headers", headerArray(ctx, response.headers));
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

// Engine thread: calls bridge[name](id, ...args).
void callBridge(SessionRecord& record, const char* name, int64_t id,
                std::initializer_list<JSValueConst> rest) {
  JSContext* ctx = record.ctx;
  JsValue idValue(ctx, JS_NewInt64(ctx, id));
  std::vector<JSValueConst> args{idValue.get()};
  args.insert(args.end(), rest.begin(), rest.end());
  JsValue method(ctx, JS_GetPropertyStr(ctx, record.bridge, name));
  JsValue result(ctx, method.isException() ? JS_EXCEPTION
                                           : JS_Call(ctx, method.get(), record.bridge,
                                                     static_cast<int>(args.size()), args.data()));
  if (result.isException()) record.failUncaught(ctx);
}

void settle(SessionRecord& record, int64_t id, const FetchResponse& response) {
  JsValue object(record.ctx, responseObject(record.ctx, response));
  callBridge(record, "fetchSettled", id, {object.get()});
}

// bridge.fetchBody(id, bytes (an ArrayBuffer, or null), paused, end, error
// (a string, or undefined)). The bytes become the ArrayBuffer's own, without
// a copy; when memory cannot hold them, the body fails and its transfer stops.
void settleBody(SessionRecord& record, FetchClient& client, int64_t id, BodyPart& part) {
  JSContext* ctx = record.ctx;
  JsValue bytes(ctx, JS_NULL);
  if (part.bytes.size() > 0) {
    size_t size = part.bytes.size();
    uint8_t* block = part.bytes.release();
    bytes = JsValue(ctx, JS_NewArrayBuffer(ctx, block, size, 0, reallocHeapBlock, nullptr, false));
    if (bytes.isException()) {
      std::free(block);
      JsValue(ctx, JS_GetException(ctx));
      bytes = JsValue(ctx, JS_NULL);
      client.abort(id);
      part.end = true;
      part.error = "out of memory while reading the response";
    }
  }
  JsValue error(ctx, part.error.empty()
                         ? JS_UNDEFINED
                         : JS_NewStringLen(ctx, part.error.data(), part.error.size()));
  callBridge(record, "fetchBody", id,
             {bytes.get(), JS_NewBool(ctx, part.paused), JS_NewBool(ctx, part.end), error.get()});
}

// fetchStart(method, url, [name, value, ...], body (a Uint8Array, true for a
// body that fetchUpload and fetchUploadEnd deliver, or null), redirect) → the
// request's id.
JSValue fetchStart(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  FetchRequest request;
  request.method = toStdString(ctx, argv[0]);
  request.url = toStdString(ctx, argv[1]);
  request.redirect = toStdString(ctx, argv[4]);
  if (JS_HasException(ctx)) return JS_EXCEPTION;
  auto headers = byteStringPairs(ctx, argv[2]);
  if (!headers) return JS_EXCEPTION;
  request.headers = std::move(*headers);
  if (JS_IsBool(argv[3])) {
    request.streamedBody = true;
  } else if (!JS_IsNull(argv[3])) {
    auto bytes = uint8ArrayBytes(ctx, argv[3]);
    if (!bytes) return JS_EXCEPTION;
    request.body.emplace(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  }
  if (JS_HasException(ctx)) return JS_EXCEPTION;
  SessionRecord& record = SessionRecord::of(ctx);
  auto* fetches = record.find<FetchActivity>();
  if (!fetches) fetches = &record.add(std::make_unique<FetchActivity>());
  if (!fetches->client) {
    auto client = FetchClient::start(
        record.events,
        [&record](int64_t id, FetchResponse response) { settle(record, id, response); },
        [&record, fetches](int64_t id, BodyPart part) {
          settleBody(record, *fetches->client, id, part);
        },
        [&record](int64_t id) { callBridge(record, "fetchUploadDrained", id, {}); });
    if (!client) return throwError(ctx, client.error());
    fetches->client = std::move(*client);
  }
  int64_t id = record.takeId();
  fetches->client->submit(id, std::move(request));
  return JS_NewInt64(ctx, id);
}

// fetchResume(id): the script has read a paused body's parts; more may come.
JSValue fetchResume(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  int64_t id = 0;
  if (JS_ToInt64(ctx, &id, argv[0])) return JS_EXCEPTION;
  auto* fetches = SessionRecord::of(ctx).find<FetchActivity>();
  if (fetches && fetches->client) fetches->client->resume(id);
  return JS_UNDEFINED;
}

// fetchAbort(id): stops a request in flight; no more of it arrives.
JSValue fetchAbort(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  int64_t id = 0;
  if (JS_ToInt64(ctx, &id, argv[0])) return JS_EXCEPTION;
  auto* fetches = SessionRecord::of(ctx).find<FetchActivity>();
  if (fetches && fetches->client) fetches->client->abort(id);
  return JS_UNDEFINED;
}

FetchClient* clientOf(JSContext* ctx) {
  auto* fetches = SessionRecord::of(ctx).find<FetchActivity>();
  return fetches ? fetches->client.get() : nullptr;
}

// fetchUpload(id, bytes: Uint8Array) → 1 to go on, 0 to wait for the bridge's
// fetchUploadDrained(id), -1 when the body is no longer wanted.
JSValue fetchUpload(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  int64_t id = 0;
  if (JS_ToInt64(ctx, &id, argv[0])) return JS_EXCEPTION;
  auto bytes = uint8ArrayBytes(ctx, argv[1]);
  if (!bytes) return JS_EXCEPTION;
  FetchClient* client = clientOf(ctx);
  if (!client) return JS_NewInt32(ctx, -1);
  return JS_NewInt32(
      ctx, client->pushUpload(
               id, std::string(reinterpret_cast<const char*>(bytes->data()), bytes->size())));
}

// fetchUploadEnd(id): the streamed request body is complete.
JSValue fetchUploadEnd(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  int64_t id = 0;
  if (JS_ToInt64(ctx, &id, argv[0])) return JS_EXCEPTION;
  if (FetchClient* client = clientOf(ctx)) client->endUpload(id);
  return JS_UNDEFINED;
}

}  // namespace

void bindFetch(JSContext* ctx, JSValueConst natives) {
  bind(ctx, natives, "fetchStart", 5, fetchStart);
  bind(ctx, natives, "fetchAbort", 1, fetchAbort);
  bind(ctx, natives, "fetchResume", 1, fetchResume);
  bind(ctx, natives, "fetchUpload", 2, fetchUpload);
  bind(ctx, natives, "fetchUploadEnd", 1, fetchUploadEnd);
}

}  // namespace qv::web
