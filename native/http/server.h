// The HTTP/1.1 server behind a session's listeners: asynchronous I/O, so an
// idle kept-alive connection costs memory, not a thread. The engine thread
// runs the I/O while it waits for events, a standby thread while the engine
// thread is busy (see IoRunner). Requests reach the script only as steps
// offered on the session's event queue; replies come back through a one-slot
// ReplySlot per request.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "base/error.h"
#include "engine/event_queue.h"
#include "http/reply.h"
#include "http/request.h"

namespace qv {

// The reply queue of one request: one slot filled by the engine thread, read
// by the request's connection, which is woken when the slot changes.
class ReplySlot {
 public:
  explicit ReplySlot(std::function<void()> wake) : wake_(std::move(wake)) {}

  // Engine thread, just before the dispatch step runs: the script has the
  // request. True when the connection asked to hear of it (wantHandOff).
  bool markTaken();
  // Engine thread. Never waits; the first put or abandon wins.
  void put(WebResponse reply);
  // Engine thread: the session is ending and no reply will come.
  void abandon();

  // Connection side: the reply once there is one.
  std::optional<WebResponse> take();
  bool abandoned() const;
  bool taken() const;
  // Connection side: asks markTaken to report; true when it is too late to
  // ask because the request was taken already.
  bool wantHandOff();

 private:
  mutable std::mutex mutex_;
  std::optional<WebResponse> reply_;
  bool abandoned_ = false;
  bool taken_ = false;
  bool handOffWanted_ = false;
  std::function<void()> wake_;
};

// What the server needs from its engine session. The steps run on the engine
// thread; everything else may be called from any thread.
class ServeSession {
 public:
  virtual ~ServeSession() = default;
  virtual EventQueue& eventQueue() = 0;
  // The next id of the session's one sequence of listener and request ids.
  virtual int64_t takeId() = 0;
  // Step: registers the request and hands it to the script.
  virtual void dispatch(int64_t listenerId, int64_t requestId, const ScriptRequest& request,
                        std::shared_ptr<ReplySlot> slot) = 0;
  // Step: forgets a request.
  virtual void cleanUp(int64_t requestId) = 0;
  // Step: the connection has taken the queued bytes of a streamed reply.
  virtual void bodyDrained(int64_t /*requestId*/) {}
  // Step: serving failed; the error ends the session.
  virtual void fail(Error error) = 0;
};

struct ServeLimits {
  std::chrono::milliseconds readHeader{5000};
  std::chrono::milliseconds readRequest{30000};
  std::chrono::milliseconds idle{60000};
  std::chrono::milliseconds reply{30000};  // from the end of the body
  // Writing a reply may go this long without the client taking a byte.
  std::chrono::milliseconds writeStall{60000};
  uint64_t bodyBytes = 1 << 20;
  uint32_t headerBytes = 1 << 20;
};

class HttpServer;

// An open TCP listener. Closing it stops accepting; connections it accepted
// are served on until they end.
class HttpListener {
 public:
  struct State;
  explicit HttpListener(std::shared_ptr<State> state);
  HttpListener(const HttpListener&) = delete;
  HttpListener& operator=(const HttpListener&) = delete;
  ~HttpListener();

  uint16_t port() const;
  // Idempotent; when it returns the port is released.
  void close();

 private:
  friend class HttpServer;
  std::shared_ptr<State> state_;
};

class HttpServer {
 public:
  explicit HttpServer(ServeSession& session, ServeLimits limits = {});
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;
  ~HttpServer();

  // Opens a TCP listener on hostname and port; an empty hostname means every
  // interface, port 0 a port the system chooses. Errors carry the system's text.
  Result<std::unique_ptr<HttpListener>> open(const std::string& hostname, int64_t port);
  // Starts accepting on the listener; its requests carry listenerId. A web
  // listener hands over requests as received (ScriptRequest::received).
  void serve(HttpListener& listener, int64_t listenerId, bool web = false);
  // Ends every connection (writes in progress may finish for a short grace
  // period, run on the calling thread) and joins the standby thread.
  // Idempotent; listeners must be closed first.
  void stop();

  struct Impl;

 private:
  std::shared_ptr<Impl> impl_;
};

}  // namespace qv
