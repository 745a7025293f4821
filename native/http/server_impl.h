// The state of the HTTP server that its listeners and connections share.
// Internal to the server.
#pragma once

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/event_queue.h"
#include "http/io_runner.h"
#include "http/server.h"

namespace qv {

namespace net = boost::asio;
using tcp = net::ip::tcp;

class Connection;

struct HttpServer::Impl {
  Impl(ServeSession& session, ServeLimits limits);

  // The executor of a new connection or listener.
  net::any_io_executor executor() { return runner.context().get_executor(); }

  // Remembers a live connection so that stop() can reach it; false once the
  // server is stopping.
  bool track(const std::shared_ptr<Connection>& connection,
             std::list<std::weak_ptr<Connection>>::iterator& where);
  void untrack(std::list<std::weak_ptr<Connection>>::iterator where);
  // Hands the clean-up of a finished request to the engine thread. Requests
  // that finish while a clean-up step waits share that step.
  void cleanUp(int64_t requestId);
  // Offers a step to the engine thread. Unless the engine thread runs the I/O
  // itself, it is woken once the handlers that are ready have run, so that a
  // burst of requests costs it one wake-up.
  EventQueue::OfferHandle offer(EventQueue::Step step, EventQueue::Completion completion);

  ServeSession& session;
  const ServeLimits limits;
  std::atomic<bool> stopped{false};
  std::atomic<bool> wakePosted{false};

  std::mutex mutex;
  bool ending = false;
  std::list<std::weak_ptr<Connection>> connections;

  std::mutex cleanUpMutex;
  std::vector<int64_t> finishedRequests;
  bool cleanUpOffered = false;

  // Last, so that handlers it still holds, and the connections they keep,
  // are destroyed while the members above exist.
  IoRunner runner;
};

}  // namespace qv
