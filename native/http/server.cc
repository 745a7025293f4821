/*
 * Accepts TCP connections for a script's HTTP server and carries work between the I/O side and the
 * engine thread. open() binds a listener, serve() starts its accept loop, and each accepted socket
 * becomes a Connection that runs on from there. Steps for the session go through its event queue,
 * while a reply comes back through a ReplySlot, whose state lies under its own mutex. Listeners
 * refer to the server's Impl without owning it, so they must go first. stop() refuses new
 * connections, tells the live ones that the session has ended and lets the I/O finish.
 */
#include "http/server.h"

#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/post.hpp>

#include "base/text.h"
#include "http/connection.h"

namespace qv {

namespace beast = boost::beast;

// --- ReplySlot ---

bool ReplySlot::markTaken() {
  // markTaken() and wantHandOff() each set their own flag and return the other's under one lock,
  // so whichever comes second learns of the first and neither signal is lost.
  std::lock_guard lock(mutex_);
  taken_ = true;
  return handOffWanted_;
}

bool ReplySlot::taken() const {
  std::lock_guard lock(mutex_);
  return taken_;
}

bool ReplySlot::wantHandOff() {
  std::lock_guard lock(mutex_);
  handOffWanted_ = true;
  return taken_;
}

void ReplySlot::put(WebResponse reply) {
  {
    std::lock_guard lock(mutex_);
    if (reply_ || abandoned_) return;
    reply_ = std::move(reply);
  }
  // Called with the lock released, so that what it wakes can call take() or abandoned(), which
  // lock the same mutex.
  wake_();
}

void ReplySlot::abandon() {
  {
    std::lock_guard lock(mutex_);
    if (reply_ || abandoned_) return;
    abandoned_ = true;
  }
  wake_();
}

std::optional<WebResponse> ReplySlot::take() {
  std::lock_guard lock(mutex_);
  return std::exchange(reply_, std::nullopt);
}

bool ReplySlot::abandoned() const {
  std::lock_guard lock(mutex_);
  return abandoned_;
}

// --- server state ---

namespace {

// Accept failures that pass: the server waits a little and accepts again.
bool isTemporaryAcceptError(const beast::error_code& ec) {
  return ec == net::error::no_descriptors || ec == net::error::no_buffer_space ||
         ec == net::error::no_memory || ec == net::error::connection_aborted ||
         ec == net::error::interrupted || ec == net::error::try_again || ec.value() == ENFILE;
}

constexpr std::chrono::milliseconds kStopGrace{1000};

}  // namespace

HttpServer::Impl::Impl(ServeSession& session, ServeLimits limits)
    : session(session), limits(limits) {
  // The queue keeps a pointer into this object; stop() takes it back before the runner finishes.
  session.eventQueue().setPump(&runner);
}

bool HttpServer::Impl::track(const std::shared_ptr<Connection>& connection,
                             std::list<std::weak_ptr<Connection>>::iterator& where) {
  std::lock_guard lock(mutex);
  // stop() sets ending and copies the list under this same mutex, so a connection is either in
  // that copy or refused here.
  if (ending) return false;
  where = connections.insert(connections.end(), connection);
  return true;
}

void HttpServer::Impl::untrack(std::list<std::weak_ptr<Connection>>::iterator where) {
  std::lock_guard lock(mutex);
  connections.erase(where);
}

void HttpServer::Impl::cleanUp(int64_t requestId) {
  std::lock_guard lock(cleanUpMutex);
  finishedRequests.push_back(requestId);
  // Ids are gathered: if 5, 6 and 7 finish before the step runs, one offer cleans up all three.
  // The flag falls under the same lock as the swap, so a later id makes a new offer.
  if (cleanUpOffered) return;
  cleanUpOffered = true;
  offer(
      [this] {
        std::vector<int64_t> finished;
        {
          std::lock_guard lock(cleanUpMutex);
          finished.swap(finishedRequests);
          cleanUpOffered = false;
        }
        for (int64_t id : finished) session.cleanUp(id);
      },
      [](bool) {});
}

EventQueue::OfferHandle HttpServer::Impl::offer(EventQueue::Step step,
                                                EventQueue::Completion completion) {
  EventQueue::OfferHandle handle =
      session.eventQueue().offerQuietly(std::move(step), std::move(completion));
  if (!IoRunner::pumpingHere() && !wakePosted.exchange(true)) {
    net::post(runner.context(), [this] {
      // Cleared before the wake: an offer made after this line posts a wake of its own, where
      // clearing it afterwards could leave a step queued with none.
      wakePosted = false;
      session.eventQueue().wake();
    });
  }
  return handle;
}

// --- listeners ---

struct HttpListener::State : std::enable_shared_from_this<HttpListener::State> {
  State(HttpServer::Impl& server, std::string address)
      : server(server),
        address(std::move(address)),
        acceptor(server.executor()),
        retry(acceptor.get_executor()) {}

  void accept() {
    acceptor.async_accept(server.executor(),
                          [self = shared_from_this()](beast::error_code ec, tcp::socket socket) {
                            self->onAccept(ec, std::move(socket));
                          });
  }

  void onAccept(beast::error_code ec, tcp::socket socket) {
    // An accept can have succeeded just before close() ran; its socket is then dropped here.
    if (closed || ec == net::error::operation_aborted) return;
    if (isTemporaryAcceptError(ec)) {
      // Waits 5, 10, 20 and so on up to 640 ms, then 1 s each time; a successful accept starts
      // again from 5.
      backoff = std::min<std::chrono::milliseconds>(
          backoff.count() == 0 ? std::chrono::milliseconds(5) : backoff * 2,
          std::chrono::seconds(1));
      retry.expires_after(backoff);
      retry.async_wait([self = shared_from_this()](beast::error_code waitError) {
        if (!waitError && !self->closed) self->accept();
      });
      return;
    }
    if (ec) {
      // The session ends with this error, unless it has ended already.
      ServeSession* session = &server.session;
      Error error("accept tcp " + address + ": " + ec.message());
      // The step captures the session and a copy of the error, not this state, which may be gone
      // when it runs. No further accept follows.
      session->eventQueue().offer([session, error] { session->fail(error); }, [](bool) {});
      return;
    }
    backoff = std::chrono::milliseconds(0);
    beast::error_code ignored;
    socket.set_option(tcp::no_delay(true), ignored);
    std::make_shared<Connection>(server, std::move(socket), id, web)->start();
    accept();
  }

  void close() {
    closed = true;
    beast::error_code ignored;
    acceptor.close(ignored);
    retry.cancel();
  }

  HttpServer::Impl& server;
  const std::string address;
  tcp::acceptor acceptor;
  net::steady_timer retry;
  std::chrono::milliseconds backoff{0};
  int64_t id = 0;
  bool web = false;
  bool closed = false;  // on the acceptor's strand
};

HttpListener::HttpListener(std::shared_ptr<State> state) : state_(std::move(state)) {}

HttpListener::~HttpListener() { close(); }

uint16_t HttpListener::port() const {
  beast::error_code ignored;
  return state_->acceptor.local_endpoint(ignored).port();
}

void HttpListener::close() {
  if (!state_) return;
  // Moving the pointer out makes a second close(), such as the destructor's, do nothing. port()
  // reads through the same pointer, so it must be called before.
  std::shared_ptr<State> state = std::move(state_);
  if (state->server.stopped) {
    state->close();  // nothing runs the I/O any more
    return;
  }
  state->server.runner.withIo([&] { state->close(); });
}

// --- the server ---

HttpServer::HttpServer(ServeSession& session, ServeLimits limits)
    : impl_(std::make_shared<Impl>(session, limits)) {}

HttpServer::~HttpServer() { stop(); }

Result<std::unique_ptr<HttpListener>> HttpServer::open(const std::string& hostname, int64_t port) {
  std::string address =
      (hostname.find(':') != std::string::npos ? "[" + hostname + "]" : hostname) + ":" +
      std::to_string(port);
  auto failure = [&](std::string_view op, const beast::error_code& ec) {
    return Error("listen tcp " + address + ": " + std::string(op) + ec.message());
  };
  if (port < 0 || port > 65535) return Error("listen tcp " + address + ": invalid port");
  auto state = std::make_shared<HttpListener::State>(*impl_, address);
  tcp::acceptor& acceptor = state->acceptor;
  beast::error_code ec;
  tcp::endpoint endpoint;
  if (hostname.empty()) {
    // Every interface: IPv6 and IPv4 together where the system allows it.
    endpoint = tcp::endpoint(tcp::v6(), static_cast<uint16_t>(port));
    acceptor.open(endpoint.protocol(), ec);
    if (ec) {
      endpoint = tcp::endpoint(tcp::v4(), static_cast<uint16_t>(port));
    } else {
      acceptor.set_option(net::ip::v6_only(false), ec);
    }
  } else {
    tcp::resolver resolver(impl_->runner.context());
    tcp::resolver::results_type results;
    if (hasControlCharacter(hostname)) {
      ec = net::error::host_not_found;  // the resolver would read the name only up to a NUL
    } else {
      results = resolver.resolve(hostname, std::to_string(port),
                                 tcp::resolver::numeric_service | tcp::resolver::passive, ec);
    }
    if (ec) return failure("lookup " + hostname + ": ", ec);
    endpoint = results.begin()->endpoint();
    for (const auto& entry : results) {
      if (entry.endpoint().address().is_v4()) {
        endpoint = entry.endpoint();
        break;
      }
    }
  }
  if (!acceptor.is_open()) {
    acceptor.open(endpoint.protocol(), ec);
    if (ec) return failure("socket: ", ec);
  }
  acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
  acceptor.bind(endpoint, ec);
  if (ec) return failure("bind: ", ec);
  // From here on the system queues clients, though none is accepted until serve().
  acceptor.listen(net::socket_base::max_listen_connections, ec);
  if (ec) return failure("listen: ", ec);
  return std::make_unique<HttpListener>(std::move(state));
}

void HttpServer::serve(HttpListener& listener, int64_t listenerId, bool web) {
  // Set before the post, as the accept loop hands both values to each Connection. A second call
  // would start a second loop on the same acceptor.
  listener.state_->id = listenerId;
  listener.state_->web = web;
  net::post(listener.state_->acceptor.get_executor(),
            [state = listener.state_] { state->accept(); });
}

void HttpServer::stop() {
  Impl& impl = *impl_;
  if (impl.stopped.exchange(true)) return;
  std::vector<std::shared_ptr<Connection>> live;
  {
    std::lock_guard lock(impl.mutex);
    impl.ending = true;
    for (const auto& weak : impl.connections) {
      if (auto connection = weak.lock()) live.push_back(std::move(connection));
    }
  }
  // Done outside the lock, since untrack() takes the same mutex.
  for (const auto& connection : live) connection->sessionEnded();
  live.clear();
  // Replies being written may finish; then the I/O runs out of work.
  impl.session.eventQueue().setPump(nullptr);
  // An open listener's pending accept counts as work, so the listeners are to be closed first, as
  // ServeActivity::shutdown does.
  impl.runner.finish(kStopGrace);
}

}  // namespace qv
