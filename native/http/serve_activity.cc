#include "http/serve_activity.h"

#include "engine/session_record.h"
#include "engine/value.h"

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
  JSContext* ctx = record_.ctx;
  JsValue server(ctx, JS_NewInt64(ctx, listenerId));
  JsValue id(ctx, JS_NewInt64(ctx, requestId));
  JsValue request(ctx, requestObjects_->make(fields));
  JsValue method(ctx, JS_GetPropertyStr(ctx, record_.bridge, "dispatch"));
  JSValueConst args[] = {server.get(), id.get(), request.get()};
  JsValue result(ctx, request.isException() || method.isException()
                          ? JS_EXCEPTION
                          : JS_Call(ctx, method.get(), record_.bridge, 3, args));
  if (result.isException()) fail(jsError(ctx));
}

JSValue hostListen(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  ServeActivity& serving = ServeActivity::of(ctx);
  std::string hostname = toStdString(ctx, argv[0]);
  if (JS_HasException(ctx)) return JS_EXCEPTION;
  int64_t port = 0;
  if (JS_ToInt64(ctx, &port, argv[1])) return JS_EXCEPTION;
  if (!serving.server_) serving.server_ = std::make_unique<HttpServer>(serving);
  auto opened = serving.server_->open(hostname, port);
  if (!opened) return throwError(ctx, opened.error());
  std::unique_ptr<HttpListener> listener = std::move(*opened);
  int64_t id = serving.takeId();
  uint16_t boundPort = listener->port();
  serving.server_->serve(*listener, id);
  serving.listeners_[id] = std::move(listener);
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

MaybeError installHttpArea(SessionRecord& record, JSValueConst bindings) {
  JSContext* ctx = record.ctx;
  ServeActivity& serving = record.add(std::make_unique<ServeActivity>(record));
  serving.plainReplies_ = std::make_unique<PlainReplyReader>(ctx);
  serving.requestObjects_ = std::make_unique<RequestObjectMaker>(ctx);
  bind(ctx, bindings, "listen", 2, hostListen);
  bind(ctx, bindings, "close", 1, hostClose);
  bind(ctx, bindings, "respond", 2, hostRespond);
  bind(ctx, bindings, "reply", 2, hostReply);
  bind(ctx, bindings, "replyAtOnce", 2, hostReplyAtOnce);
  return std::nullopt;
}

}  // namespace qv
