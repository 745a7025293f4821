#include "http/serve_activity.h"

#include "engine/session_record.h"
#include "engine/value.h"
#include "http/web_request.h"

namespace qv {

ServeActivity::ServeActivity(SessionRecord& record) : record_(record) {}

ServeActivity::~ServeActivity() {
  shutdown();
  listeners_.clear();  // while the server that holds their sockets exists
  server_.reset();
}

ServeActivity& ServeActivity::of(JSContext* ctx) {
  return *SessionRecord::of(ctx).find<ServeActivity>();
}

void ServeActivity::shutdown() {
  plainReplies_.reset();  // while the context exists
  requestObjects_.reset();
  for (auto& [id, slot] : pending_) slot->abandon();
  for (auto& [id, listener] : listeners_) listener->close();
  if (server_) server_->stop();
}

EventQueue& ServeActivity::eventQueue() { return record_.events; }

int64_t ServeActivity::takeId() { return record_.takeId(); }

void ServeActivity::fail(Error error) { record_.fail(std::move(error)); }

void ServeActivity::dispatch(int64_t listenerId, int64_t requestId, const ScriptRequest& fields,
                             std::shared_ptr<ReplySlot> slot) {
  if (!requestObjects_) {  // shut down: no script takes requests any more
    slot->abandon();
    return;
  }
  pending_[requestId] = std::move(slot);
  if (fields.received) {
    webRequests_.insert(requestId);
    dispatchWeb(listenerId, requestId, *fields.received);
    return;
  }
  JSContext* ctx = record_.ctx;
  JsValue server(ctx, JS_NewInt64(ctx, listenerId));
  JsValue id(ctx, JS_NewInt64(ctx, requestId));
  JsValue request(ctx, requestObjects_->make(fields));
  if (request.isException()) {
    fail(jsError(ctx));
    return;
  }
  JSValueConst args[] = {server.get(), id.get(), request.get()};
  callBridge("dispatch", 3, args);
}

void ServeActivity::dispatchWeb(int64_t listenerId, int64_t requestId,
                                const RequestFields& fields) {
  JSContext* ctx = record_.ctx;
  auto authority = webAuthorities_.find(listenerId);  // gone once its listener closed
  WebRequestParts parts = webRequestParts(
      fields, authority == webAuthorities_.end() ? std::string_view() : authority->second);
  std::vector<JSValue> lines;
  lines.reserve(2 * parts.headers.size());
  for (const auto& [name, value] : parts.headers) {
    lines.push_back(byteString(ctx, name));
    lines.push_back(byteString(ctx, value));
  }
  JsValue headers(ctx, JS_NewArrayFrom(ctx, static_cast<int>(lines.size()), lines.data()));
  JsValue server(ctx, JS_NewInt64(ctx, listenerId));
  JsValue id(ctx, JS_NewInt64(ctx, requestId));
  JsValue method(ctx, byteString(ctx, fields.method));
  JsValue url(ctx, byteString(ctx, parts.url));
  JsValue body(ctx, parts.hasBody ? JS_NewUint8ArrayCopy(
                                        ctx, reinterpret_cast<const uint8_t*>(fields.body.data()),
                                        fields.body.size())
                                  : JS_NULL);
  if (JS_HasException(ctx)) {
    fail(jsError(ctx));
    return;
  }
  JSValueConst args[] = {
      server.get(),  id.get(),  method.get(), url.get(), JS_NewBool(ctx, parts.parsed),
      headers.get(), body.get()};
  callBridge("dispatchWeb", 7, args);
}

void ServeActivity::cleanUp(int64_t requestId) {
  pending_.erase(requestId);
  replyStreams_.erase(requestId);
  if (webRequests_.erase(requestId) == 0) return;
  JsValue id(record_.ctx, JS_NewInt64(record_.ctx, requestId));
  JSValueConst args[] = {id.get()};
  callBridge("finished", 1, args);
}

void ServeActivity::bodyDrained(int64_t requestId) {
  if (replyStreams_.count(requestId) == 0) return;
  JsValue id(record_.ctx, JS_NewInt64(record_.ctx, requestId));
  JSValueConst args[] = {id.get()};
  callBridge("bodyDrained", 1, args);
}

void ServeActivity::callBridge(const char* name, int argc, JSValueConst* args) {
  JSContext* ctx = record_.ctx;
  JsValue method(ctx, JS_GetPropertyStr(ctx, record_.bridge, name));
  JsValue result(ctx, method.isException()
                          ? JS_EXCEPTION
                          : JS_Call(ctx, method.get(), record_.bridge, argc, args));
  if (result.isException()) fail(jsError(ctx));
}

JSValue hostListen(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  ServeActivity& serving = ServeActivity::of(ctx);
  std::string hostname = toStdString(ctx, argv[0]);
  if (JS_HasException(ctx)) return JS_EXCEPTION;
  int64_t port = 0;
  if (JS_ToInt64(ctx, &port, argv[1])) return JS_EXCEPTION;
  bool web = JS_ToBool(ctx, argv[2]);
  if (!serving.server_) {  // the first listen: a session that never serves makes none of these
    serving.server_ = std::make_unique<HttpServer>(serving);
    serving.plainReplies_ = std::make_unique<PlainReplyReader>(ctx);
    serving.requestObjects_ = std::make_unique<RequestObjectMaker>(ctx);
  }
  auto opened = serving.server_->open(hostname, port);
  if (!opened) return throwError(ctx, opened.error());
  std::unique_ptr<HttpListener> listener = std::move(*opened);
  int64_t id = serving.takeId();
  uint16_t boundPort = listener->port();
  serving.server_->serve(*listener, id, web);
  serving.listeners_[id] = std::move(listener);
  if (web) serving.webAuthorities_[id] = hostname + ":" + std::to_string(boundPort);
  JSValue result = JS_NewObject(ctx);
  JS_SetPropertyStr(ctx, result, "id", JS_NewInt64(ctx, id));
  JS_SetPropertyStr(ctx, result, "port", JS_NewInt32(ctx, boundPort));
  return result;
}

// reply(id, value) → whether value was a plain reply, read and delivered
// for request id. Otherwise the bridge takes the JSON path of respond.
JSValue hostReply(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  ServeActivity& serving = ServeActivity::of(ctx);
  int64_t id = 0;
  if (!JS_IsNumber(argv[0]) || JS_ToInt64(ctx, &id, argv[0]) || !serving.plainReplies_) {
    return JS_FALSE;
  }
  auto it = serving.pending_.find(id);
  if (it == serving.pending_.end()) return JS_FALSE;
  std::optional<WebResponse> reply = serving.plainReplies_->read(argv[1]);
  if (!reply) return JS_FALSE;
  it->second->put(std::move(*reply));
  return JS_TRUE;
}

// replyAtOnce(id, value) → like reply, but only where reading value now
// instead of after awaiting it is the same to the script: no job waits to run
// first and awaiting value would look up nothing in it.
JSValue hostReplyAtOnce(JSContext* ctx, JSValueConst thisValue, JSValueConst* argv) {
  ServeActivity& serving = ServeActivity::of(ctx);
  if (JS_IsJobPending(JS_GetRuntime(ctx)) || !serving.plainReplies_ ||
      !serving.plainReplies_->awaitsAsItIs(argv[1])) {
    return JS_FALSE;
  }
  return hostReply(ctx, thisValue, argv);
}

JSValue hostClose(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  ServeActivity& serving = ServeActivity::of(ctx);
  int64_t id = 0;
  if (JS_ToInt64(ctx, &id, argv[0])) return JS_EXCEPTION;
  auto it = serving.listeners_.find(id);
  if (it != serving.listeners_.end()) {
    it->second->close();
    serving.listeners_.erase(it);
    serving.webAuthorities_.erase(id);
  }
  return JS_UNDEFINED;
}

JSValue hostRespond(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  ServeActivity& serving = ServeActivity::of(ctx);
  int64_t id = 0;
  if (JS_ToInt64(ctx, &id, argv[0])) return JS_EXCEPTION;
  auto it = serving.pending_.find(id);
  if (it == serving.pending_.end()) return JS_UNDEFINED;  // cleaned up already
  std::string text = toStdString(ctx, argv[1]);
  if (JS_HasException(ctx)) return JS_EXCEPTION;
  std::optional<WebResponse> reply = decodeReply(std::move(text));
  if (!reply) {
    return JS_ThrowTypeError(ctx, "Handler must return an HTTP response (use text or json)");
  }
  it->second->put(std::move(*reply));
  return JS_UNDEFINED;
}

// webReply(id, status, [name, value, ...], body): the reply of a web Response
// for request id; names and values are ByteStrings (a lone string instead of
// the list is the value of a lone Content-Type); body is a Uint8Array, a
// string (sent as UTF-8), or null for a body that streamPush and streamEnd
// deliver.
JSValue hostWebReply(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  ServeActivity& serving = ServeActivity::of(ctx);
  int64_t id = 0;
  WebResponse reply;
  if (JS_ToInt64(ctx, &id, argv[0]) || JS_ToInt64(ctx, &reply.status, argv[1])) {
    return JS_EXCEPTION;
  }
  auto it = serving.pending_.find(id);
  if (it == serving.pending_.end()) return JS_UNDEFINED;  // the client has gone
  if (JS_IsString(argv[2])) {
    std::optional<std::string> type = byteStringBytes(ctx, argv[2]);
    if (!type) return JS_EXCEPTION;
    reply.fields.emplace();
    reply.fields->emplace_back("content-type", std::move(*type));
  } else {
    reply.fields = byteStringPairs(ctx, argv[2]);
    if (!reply.fields) return JS_EXCEPTION;
  }
  if (JS_IsNull(argv[3])) {
    reply.stream = std::make_shared<BodyPipe>();
    serving.replyStreams_[id] = reply.stream;
    serving.webRequests_.insert(id);
  } else {
    if (JS_IsString(argv[3])) {
      reply.body = toStdString(ctx, argv[3]);
    } else {
      size_t size = 0;
      uint8_t* bytes = JS_GetUint8Array(ctx, &size, argv[3]);
      if (bytes) reply.body.assign(reinterpret_cast<const char*>(bytes), size);
    }
    if (JS_HasException(ctx)) return JS_EXCEPTION;
    // The script let go of the request as it handed over the whole reply.
    serving.webRequests_.erase(id);
  }
  it->second->put(std::move(reply));
  return JS_UNDEFINED;
}

// streamPush(id, bytes: Uint8Array) → 1 to go on, 0 to wait for the bridge's
// bodyDrained(id), -1 when the request is over (its client has gone).
JSValue hostStreamPush(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  ServeActivity& serving = ServeActivity::of(ctx);
  int64_t id = 0;
  if (JS_ToInt64(ctx, &id, argv[0])) return JS_EXCEPTION;
  auto it = serving.replyStreams_.find(id);
  if (it == serving.replyStreams_.end()) return JS_NewInt32(ctx, -1);
  size_t size = 0;
  uint8_t* bytes = JS_GetUint8Array(ctx, &size, argv[1]);
  if (!bytes && JS_HasException(ctx)) return JS_EXCEPTION;
  bool below = it->second->push(std::string_view(reinterpret_cast<const char*>(bytes), size));
  return JS_NewInt32(ctx, below ? 1 : 0);
}

// streamEnd(id, failed): the streamed body is complete, or broke off.
JSValue hostStreamEnd(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  ServeActivity& serving = ServeActivity::of(ctx);
  int64_t id = 0;
  if (JS_ToInt64(ctx, &id, argv[0])) return JS_EXCEPTION;
  auto it = serving.replyStreams_.find(id);
  if (it == serving.replyStreams_.end()) return JS_UNDEFINED;
  it->second->end(JS_ToBool(ctx, argv[1]));
  serving.replyStreams_.erase(it);
  return JS_UNDEFINED;
}

MaybeError installHttpArea(SessionRecord& record, JSValueConst bindings) {
  JSContext* ctx = record.ctx;
  record.add(std::make_unique<ServeActivity>(record));
  bind(ctx, bindings, "listen", 3, hostListen);
  bind(ctx, bindings, "webReply", 4, hostWebReply);
  bind(ctx, bindings, "streamPush", 2, hostStreamPush);
  bind(ctx, bindings, "streamEnd", 2, hostStreamEnd);
  bind(ctx, bindings, "close", 1, hostClose);
  bind(ctx, bindings, "respond", 2, hostRespond);
  bind(ctx, bindings, "reply", 2, hostReply);
  bind(ctx, bindings, "replyAtOnce", 2, hostReplyAtOnce);
  return std::nullopt;
}

}  // namespace qv
