// The per-session record that the engine thread shares with the HTTP host's
// threads: listeners, pending requests, the id sequence, the event queue, the
// session's fatal error, and the client behind the fetch global.
#pragma once

#include <quickjs.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <set>

#include "base/error.h"
#include "engine/event_queue.h"
#include "http/body_pipe.h"
#include "http/plain_reply.h"
#include "http/request_object.h"
#include "http/server.h"

namespace qv {

namespace web {
class FetchClient;
}

// Created by the engine session and reachable from host functions through
// JS_GetContextOpaque. It owns the HTTP server, whose standby I/O thread
// reaches the session only through the ServeSession interface; shutdown()
// closes the event queue and joins that thread, so it never outlives the record.
class HttpHost : public std::enable_shared_from_this<HttpHost>, public ServeSession {
 public:
  explicit HttpHost(JSContext* ctx);
  HttpHost(const HttpHost&) = delete;
  HttpHost& operator=(const HttpHost&) = delete;
  ~HttpHost() override;

  static HttpHost& of(JSContext* ctx) { return *static_cast<HttpHost*>(JS_GetContextOpaque(ctx)); }

  JSContext* const ctx;
  JSValue bridge = JS_UNDEFINED;  // owned and freed by the session's teardown
  std::map<int64_t, std::unique_ptr<HttpListener>> listeners;  // engine thread only
  std::map<int64_t, std::shared_ptr<ReplySlot>> pending;       // engine thread only
  // Pending requests of web listeners and requests whose reply streams:
  // their end is told to the script. Engine thread only.
  std::set<int64_t> webRequests;
  std::map<int64_t, std::shared_ptr<BodyPipe>> replyStreams;  // engine thread only
  std::atomic<int64_t> next{0};
  EventQueue events;                          // closing it raises the session's done signal
  MaybeError err;                             // engine thread only
  std::unique_ptr<web::FetchClient> fetches;  // made by the first fetch; engine thread only

  // The next listener or request id: 1, 2, 3, ... shared by both kinds.
  int64_t takeId() override { return next.fetch_add(1) + 1; }
  bool done() const { return events.closed(); }
  // Whether a listener is open, a request is still pending or a fetch is in flight.
  bool busy() const;

  // Installs the host functions listen (3 arguments: hostname, port, whether
  // requests go to the script as received), close (1), respond (2), reply (2),
  // respond's shortcut for plain reply objects, replyAtOnce (2), reply for a
  // handler's result not yet awaited, webReply (4), the reply of a web
  // Response, and for a streamed one streamPush (2) and streamEnd (2).
  void bind(JSValueConst hostObject);

  // Raises done, then closes every listener, ignoring errors, ends every
  // connection and stops the fetch client. Both tables stay.
  void shutdown();

 private:
  friend JSValue hostListen(JSContext*, JSValueConst, JSValueConst*);
  friend JSValue hostReply(JSContext*, JSValueConst, JSValueConst*);
  friend JSValue hostReplyAtOnce(JSContext*, JSValueConst, JSValueConst*);

  // The engine object of a request as received: {method, target, headers:
  // [name, value, ...] (bytes as Latin-1 code units), body: Uint8Array}.
  JSValue receivedObject(const RequestFields& fields);
  // Calls bridge[name](args...); a failure ends the session.
  void callBridge(const char* name, int argc, JSValueConst* args);

  // The steps that the server hands to the engine thread.
  EventQueue& eventQueue() override { return events; }
  void dispatch(int64_t listenerId, int64_t requestId, const ScriptRequest& request,
                std::shared_ptr<ReplySlot> slot) override;
  void cleanUp(int64_t requestId) override;
  void bodyDrained(int64_t requestId) override;
  void fail(Error error) override;

  std::unique_ptr<HttpServer> server_;                  // made by the first listen
  std::unique_ptr<PlainReplyReader> plainReplies_;      // from bind until shutdown
  std::unique_ptr<RequestObjectMaker> requestObjects_;  // from bind until shutdown
};

}  // namespace qv
