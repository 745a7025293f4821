// The HTTP side of an engine session: its listeners, the requests that wait
// for the script's reply, and the server, registered with the session's record
// as an activity that keeps the event loop alive while a listener is open or a
// request is pending. Installs the host functions behind QV.listen.
#pragma once

#include <quickjs.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "base/error.h"
#include "engine/activity.h"
#include "http/body_pipe.h"
#include "http/plain_reply.h"
#include "http/request_object.h"
#include "http/server.h"

namespace qv {

class SessionRecord;

// The server's standby I/O thread reaches the session only through the
// ServeSession interface; shutdown() joins that thread (the record has closed
// the event queue first), so it never outlives the activity.
class ServeActivity : public Activity, public ServeSession {
 public:
  explicit ServeActivity(SessionRecord& record);
  ServeActivity(const ServeActivity&) = delete;
  ServeActivity& operator=(const ServeActivity&) = delete;
  ~ServeActivity() override;

  // The activity of the session running in ctx.
  static ServeActivity& of(JSContext* ctx);

  // Whether a listener is open or a request is still pending.
  bool busy() const override { return !listeners_.empty() || !pending_.empty(); }
  // Closes every listener, ignoring errors, and ends every connection. Both
  // tables stay.
  void shutdown() override;

 private:
  friend MaybeError installHttpArea(SessionRecord& record, JSValueConst bindings);
  friend JSValue hostListen(JSContext*, JSValueConst, JSValueConst*);
  friend JSValue hostClose(JSContext*, JSValueConst, JSValueConst*);
  friend JSValue hostRespond(JSContext*, JSValueConst, JSValueConst*);
  friend JSValue hostReply(JSContext*, JSValueConst, JSValueConst*);
  friend JSValue hostReplyAtOnce(JSContext*, JSValueConst, JSValueConst*);
  friend JSValue hostWebReply(JSContext*, JSValueConst, JSValueConst*);
  friend JSValue hostStreamPush(JSContext*, JSValueConst, JSValueConst*);
  friend JSValue hostStreamEnd(JSContext*, JSValueConst, JSValueConst*);

  // The steps that the server hands to the engine thread.
  EventQueue& eventQueue() override;
  int64_t takeId() override;
  void dispatch(int64_t listenerId, int64_t requestId, const ScriptRequest& request,
                std::shared_ptr<ReplySlot> slot) override;
  void cleanUp(int64_t requestId) override;
  void bodyDrained(int64_t requestId) override;
  void fail(Error error) override;

  // Hands a request of a web listener to the bridge's dispatchWeb(listener,
  // id, method, url, whether url parsed, [name, value, ...], body or null);
  // texts are bytes as Latin-1 code units.
  void dispatchWeb(int64_t listenerId, int64_t requestId, const RequestFields& fields);
  // Calls bridge[name](args...); a failure ends the session.
  void callBridge(const char* name, int argc, JSValueConst* args);

  SessionRecord& record_;
  std::map<int64_t, std::unique_ptr<HttpListener>> listeners_;  // engine thread only
  // Web listener id → "hostname:port", the authority of a request without Host.
  std::map<int64_t, std::string> webAuthorities_;          // engine thread only
  std::map<int64_t, std::shared_ptr<ReplySlot>> pending_;  // engine thread only
  // Pending requests of web listeners and requests whose reply streams:
  // their end is told to the script. Engine thread only.
  std::set<int64_t> webRequests_;
  std::map<int64_t, std::shared_ptr<BodyPipe>> replyStreams_;  // engine thread only
  // Made by the first listen; the readers last until shutdown.
  std::unique_ptr<HttpServer> server_;
  std::unique_ptr<PlainReplyReader> plainReplies_;
  std::unique_ptr<RequestObjectMaker> requestObjects_;
};

// The session's set-up hook of the HTTP area: registers the activity and
// installs the host functions listen (3 arguments: hostname, port, whether
// requests go to the script as received), close (1), respond (2), reply (2),
// respond's shortcut for plain reply objects, replyAtOnce (2), reply for a
// handler's result not yet awaited, webReply (4), the reply of a web Response,
// and for a streamed one streamPush (2) and streamEnd (2).
MaybeError installHttpArea(SessionRecord& record, JSValueConst bindings);

}  // namespace qv
