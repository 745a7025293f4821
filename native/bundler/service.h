// One running esbuild service process and the conversation with it: our
// requests and their responses, and the service's own requests (plugin
// callbacks), which are answered on a callback thread of this object.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "base/error.h"
#include "bundler/protocol.h"
#include "platform/process.h"

namespace qv::bundler {

// Answers one request that the service sends for a build; returns the response.
using RequestHandler = std::function<Value(const Value& request)>;

// How the service's garbage collector runs.
enum class Collector {
  // Off until the heap reaches a bound: a one-shot command's builds allocate,
  // finish and exit, and collecting along the way only costs time.
  kOneShot,
  // The collector's defaults, for a service that lives as long as watch mode.
  kOn,
};

class Service {
 public:
  // The process's one service: started from the materialised binary on first
  // use and reused afterwards. A failed start is reported to every caller.
  // The first of these calls decides the collector: one-shot commands use
  // shared(); watch mode, which keeps the service for its whole run, calls
  // sharedForWatching() before any other use.
  static Result<Service*> shared();
  static Result<Service*> sharedForWatching();
  // Ends the shared service, if it runs, when the process needs it no more
  // for a while: it then ends beside the process's remaining work rather
  // than at its exit. A later use starts another.
  static void endShared();

  // Starts a service from the executable at path.
  static Result<std::unique_ptr<Service>> start(const std::string& path,
                                                Collector collector = Collector::kOneShot);

  Service(const Service&) = delete;
  Service& operator=(const Service&) = delete;
  // Ends the service process and joins the threads. Handlers still blocked
  // on the callback thread must be released first by their owners.
  ~Service();

  // Sends a request and waits for its response; meanwhile, when given, runs
  // on the calling thread after the request is sent. A response that carries
  // an "error" text, a service that stops, or one that sends anything but a
  // valid packet, fail the call.
  Result<Value> call(Value request, const std::function<void()>& meanwhile = nullptr);

  // Builds carry a key; requests from the service that carry it go to the
  // handler registered for it, on the callback thread; "on-start", which
  // holds up the whole build, is answered on the reading thread, so the
  // handler must answer it at once and without calling the service.
  int32_t registerBuild(RequestHandler handler);
  void unregisterBuild(int32_t key);

 private:
  Service(std::unique_ptr<platform::ChildProcess> child, Collector collector);

  // The shared service, started with collector on first use.
  static Result<Service*> sharedWith(Collector collector);

  // Kills the service process; the reader reaps it and fails waiting calls.
  void end();
  // Marks the service as stopped on purpose, for the reader's report.
  void markStopping();

  void readLoop();
  void callbackLoop();
  // Passes the service's log lines to our standard error; keeps a crash
  // report's reason for the error that readLoop reports.
  void stderrLoop();
  // Handles one complete frame from the service; false stops reading.
  bool handleFrame(std::string_view frame);
  void answer(uint32_t id, Value value);
  // Answers one of the service's requests with its build's handler.
  void answerRequest(const Packet& request);
  MaybeError send(const Packet& packet);
  // Records the first fatal error and fails every waiting call with it.
  void fail(Error error);

  struct PendingCall {
    bool done = false;
    MaybeError error;
    Value response;
  };

  std::unique_ptr<platform::ChildProcess> child_;
  Collector collector_;
  std::mutex writeMutex_;    // one packet at a time on the service's input
  bool sawVersion_ = false;  // used by the reader thread only

  std::mutex mutex_;  // guards everything below
  std::condition_variable changed_;
  uint32_t nextId_ = 0;
  int32_t nextKey_ = 0;
  bool stopping_ = false;
  MaybeError failure_;
  std::map<uint32_t, std::shared_ptr<PendingCall>> pending_;
  std::map<int32_t, std::shared_ptr<RequestHandler>> handlers_;
  std::deque<Packet> incoming_;  // the service's requests, for the callback thread
  bool stderrEnded_ = false;
  std::string crashReason_;

  // Only the reader starts with the service: it starts the other two, the
  // callback thread when the service first asks something, so that the
  // caller does not wait for thread starts, which are slow on some systems.
  std::thread reader_;
  std::thread callbacks_;     // started and assigned by the reader thread
  std::thread stderrReader_;  // started and assigned by the reader thread
};

}  // namespace qv::bundler
