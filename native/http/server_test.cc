/*
 * Runs the HTTP server on real loopback sockets against a fake engine session and checks the bytes
 * a client gets back. A request is offered as a step on the session's queue; the fake engine
 * thread, which a test may leave unstarted, runs the step, records the ids and calls the test's
 * answer, which fills the reply slot or leaves it empty. The client side uses blocking Boost.Asio
 * sockets, on a second thread where the test must act while a request waits. Teardown closes the
 * listener, ends the session and stops the server, in that order.
 */
#include "http/server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <functional>
#include <map>
#include <thread>

namespace qv {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;

// A reply with a plain body and a header map.
WebResponse textReply(int64_t status, std::string body,
                      std::map<std::string, std::string> headers = {}) {
  WebResponse reply;
  reply.status = status;
  reply.headers = std::move(headers);
  reply.body = std::move(body);
  return reply;
}
using tcp = boost::asio::ip::tcp;

// An engine session without an engine: a thread that runs offered steps and
// answers each request the way the test says.
class FakeSession : public ServeSession {
 public:
  using Answer = std::function<void(const ScriptRequest& request, ReplySlot& slot)>;

  // The thread must be joined before the members go, since destroying a joinable std::thread ends
  // the process. After end() there is nothing left to join.
  ~FakeSession() override { stopEngine(); }

  // Set answer before calling this, because the engine thread reads it without a lock. A test that
  // skips this call leaves its requests undispatched.
  void startEngine() {
    engine_ = std::thread([this] {
      while (!queue_.closed()) queue_.runOne(20ms);
    });
  }
  void stopEngine() {
    queue_.close();
    if (engine_.joinable()) engine_.join();
  }
  // What ServeActivity::shutdown does before the server stops.
  void end() {
    // Joining first gives this thread sole use of pending_, which has no lock, and lets a dispatch
    // in progress finish adding its slot before the slots are abandoned.
    stopEngine();
    for (auto& [id, slot] : pending_) slot->abandon();
  }

  EventQueue& eventQueue() override { return queue_; }
  // fetch_add returns the value before the addition, so the first id is 1 and a lastRequest of 0
  // can mean that nothing was dispatched.
  int64_t takeId() override { return next_.fetch_add(1) + 1; }
  void dispatch(int64_t listenerId, int64_t requestId, const ScriptRequest& request,
                std::shared_ptr<ReplySlot> slot) override {
    lastListener = listenerId;
    lastRequest = requestId;
    // Kept beyond the call to answer, so that a request left unanswered can still be abandoned by
    // end().
    pending_[requestId] = slot;
    if (answer) answer(request, *slot);
  }
  void cleanUp(int64_t requestId) override {
    pending_.erase(requestId);
    ++cleanedUp;
  }
  void fail(Error) override {}

  // Runs on the engine thread, so an answer that blocks holds up the steps behind it. While it is
  // empty, requests are taken and never answered.
  Answer answer;
  // Atomic because the test thread polls these while the engine thread writes them.
  std::atomic<int64_t> lastListener{0}, lastRequest{0};
  std::atomic<int> cleanedUp{0};

 private:
  EventQueue queue_;
  std::atomic<int64_t> next_{0};
  std::map<int64_t, std::shared_ptr<ReplySlot>> pending_;
  std::thread engine_;
};

// Sends one request and reads until the server closes or `until` arrives.
std::string exchange(uint16_t port, const std::string& request, const std::string& until) {
  boost::asio::io_context io;
  tcp::socket socket(io);
  socket.connect(tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), port));
  boost::asio::write(socket, boost::asio::buffer(request));
  std::string received;
  char chunk[4096];
  boost::system::error_code ec;
  // Searching all the bytes so far finds a marker split across two reads. A marker that never
  // comes makes this read until the connection ends; what arrived by then is returned.
  while (received.find(until) == std::string::npos) {
    size_t n = socket.read_some(boost::asio::buffer(chunk), ec);
    if (ec) break;
    received.append(chunk, n);
  }
  return received;
}

const std::string kGet = "GET /a%20b?x=1 HTTP/1.1\r\nHost: h\r\nX-A: 1\r\n\r\n";

// A server with one listener on a port the system picks. The listener takes id 1, so the first
// request gets 2 unless the test takes ids itself. The session is declared before the server,
// which keeps a reference to it, and so outlives it.
struct ServerFixture {
  explicit ServerFixture(ServeLimits limits = {}) : server(session, limits) {
    auto opened = server.open("127.0.0.1", 0);
    EXPECT_TRUE(opened);
    listener = std::move(*opened);
    server.serve(*listener, session.takeId());
  }
  // stop() needs closed listeners, and ending the session before it abandons the open slots, so
  // that waiting connections get a 503. A test may have run these steps already; repeating them
  // does no harm.
  ~ServerFixture() {
    listener->close();
    session.end();
    server.stop();
  }
  FakeSession session;
  HttpServer server;
  std::unique_ptr<HttpListener> listener;
};

TEST(HttpServer, HandsRequestsToTheEngineAndWritesTheReply) {
  ServerFixture f;
  f.session.answer = [](const ScriptRequest& request, ReplySlot& slot) {
    std::string headers;
    for (const auto& [name, values] : request.headers) headers += name + "=" + values[0] + ";";
    slot.put(
        textReply(201, request.method + " " + request.path + " " + headers, {{"x-json", "yes"}}));
  };
  auto second = f.server.open("127.0.0.1", 0);  // listener ids 1 and 2, then request 3
  ASSERT_TRUE(second);
  f.server.serve(**second, f.session.takeId());
  f.session.startEngine();
  // The connection is kept alive after the reply, so the closing zero-length chunk, not the end of
  // the stream, tells the client that it has everything.
  std::string reply = exchange(f.listener->port(), kGet, "\r\n0\r\n\r\n");
  EXPECT_EQ(reply.rfind("HTTP/1.1 201 Created\r\n", 0), 0u) << reply;
  EXPECT_NE(reply.find("X-Json: yes\r\n"), std::string::npos) << reply;
  EXPECT_NE(reply.find("Transfer-Encoding: chunked\r\n"), std::string::npos) << reply;
  // The match needs x-a directly after the path, so a Host entry ahead of it would fail here, as
  // would a decoded %20.
  EXPECT_NE(reply.find("GET /a%20b x-a=1;"), std::string::npos) << reply;
  EXPECT_EQ(f.session.lastListener, 1);
  EXPECT_EQ(f.session.lastRequest, 3);
  (*second)->close();
  // Clean-up is a step of its own that may run after the client has the whole reply, hence the
  // wait of up to 100 x 10 ms = 1 s.
  for (int i = 0; i < 100 && f.session.cleanedUp == 0; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(f.session.cleanedUp, 1);
}

TEST(HttpServer, TimesOutWhetherOrNotTheEngineTookTheRequest) {
  // With the engine running, the request is dispatched as id 2 and its slot stays empty; without
  // it, the step is never run and lastRequest stays 0. The client must see the same 504 either
  // way.
  for (bool engineRuns : {true, false}) {
    ServerFixture f(ServeLimits{.reply = 200ms});
    if (engineRuns) f.session.startEngine();  // takes the request and never answers
    std::string reply = exchange(f.listener->port(), kGet, "Request timed out\n");
    EXPECT_EQ(reply.rfind("HTTP/1.1 504 Gateway Timeout\r\n", 0), 0u) << reply;
    EXPECT_NE(reply.find("Content-Type: text/plain; charset=utf-8\r\n"), std::string::npos);
    EXPECT_NE(reply.find("X-Content-Type-Options: nosniff\r\n"), std::string::npos);
    EXPECT_EQ(f.session.lastRequest, engineRuns ? 2 : 0);
  }
}

// Deadlines move along a kept-alive connection: a later request has its own
// reply time, untouched by the deadlines of the earlier one, and a connection
// left idle is closed.
TEST(HttpServer, KeptAliveConnectionGetsFreshDeadlines) {
  ServerFixture f(ServeLimits{.readHeader = 100ms, .idle = 400ms, .reply = 300ms});
  f.session.answer = [](const ScriptRequest& request, ReplySlot& slot) {
    if (request.path == "/fast") slot.put(textReply(200, "ok"));
  };
  f.session.startEngine();
  boost::asio::io_context io;
  tcp::socket socket(io);
  socket.connect(tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), f.listener->port()));
  auto readUntil = [&](const std::string& until) {
    std::string received;
    char chunk[4096];
    boost::system::error_code ec;
    // An empty marker means reading until the connection ends.
    while (until.empty() || received.find(until) == std::string::npos) {
      size_t n = socket.read_some(boost::asio::buffer(chunk), ec);
      if (ec) break;
      received.append(chunk, n);
    }
    return received;
  };
  // The s suffix matters: a buffer over a plain literal would also send its terminating zero byte.
  boost::asio::write(socket, boost::asio::buffer("GET /fast HTTP/1.1\r\nHost: h\r\n\r\n"s));
  EXPECT_EQ(readUntil("\r\n0\r\n\r\n").rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
  // 150 ms is also well inside the 400 ms idle time, so the connection must still be open for the
  // next request.
  std::this_thread::sleep_for(150ms);  // past the first request's header time

  auto start = std::chrono::steady_clock::now();
  boost::asio::write(socket, boost::asio::buffer("GET /slow HTTP/1.1\r\nHost: h\r\n\r\n"s));
  std::string reply = readUntil("Request timed out\n");
  EXPECT_EQ(reply.rfind("HTTP/1.1 504 Gateway Timeout\r\n", 0), 0u) << reply;
  // Were the first request's 300 ms reply time still in force, it would run out about 150 ms after
  // start. The bound of 250 ms rules that out and leaves 50 ms of slack.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 250ms);
  EXPECT_EQ(readUntil(""), "");  // closed once idle
}

TEST(HttpServer, AnswersServiceUnavailableWhenTheSessionEnds) {
  ServerFixture f;
  f.session.startEngine();
  // exchange() blocks until the 503 arrives, which happens only after end() abandons the slot, so
  // the client needs a thread of its own.
  std::thread client([&] {
    std::string reply = exchange(f.listener->port(), kGet, "Service unavailable\n");
    EXPECT_EQ(reply.rfind("HTTP/1.1 503 Service Unavailable\r\n", 0), 0u) << reply;
  });
  while (f.session.lastRequest == 0) std::this_thread::sleep_for(5ms);
  f.listener->close();
  f.session.end();
  f.server.stop();
  client.join();
}

TEST(HttpServer, RefusesBodiesOverTheLimit) {
  // The five-byte body is one over the limit; lastRequest staying 0 shows that the request was
  // refused before dispatch.
  ServerFixture f(ServeLimits{.bodyBytes = 4});
  f.session.startEngine();
  std::string reply =
      exchange(f.listener->port(), "POST / HTTP/1.1\r\nHost: h\r\nContent-Length: 5\r\n\r\nhello",
               "Request body too large\n");
  EXPECT_EQ(reply.rfind("HTTP/1.1 413 ", 0), 0u) << reply;
  EXPECT_EQ(f.session.lastRequest, 0);
}

// Framing that a proxy and this server could read differently, and a Host
// that is missing or doubled, are refused before the script sees anything,
// and the connection closes. Empty lines before a request line are skipped.
TEST(HttpServer, RefusesAmbiguousRequestHeaders) {
  ServerFixture f;
  f.session.answer = [](const ScriptRequest&, ReplySlot& slot) { slot.put(textReply(200, "ok")); };
  f.session.startEngine();
  // A complete request placed behind each refused one. If the server misread the framing or kept
  // the connection open, it would be answered too and add a second status.
  const std::string smuggled = "GET /smuggled HTTP/1.1\r\nHost: h\r\n\r\n";
  // The table tells two refusals apart: another coding before a final chunked gives 501, while
  // chunked that is repeated or not last gives 400.
  struct Case {
    std::string request;
    std::vector<std::string> statuses;  // of the replies, in order
  } cases[] = {
      {"POST / HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: xchunked\r\nContent-Length: 5\r\n\r\n"
       "hello" +
           smuggled,
       {"400"}},
      {"POST / HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: identity\r\nContent-Length: 5\r\n\r\n"
       "hello" +
           smuggled,
       {"400"}},
      {"POST / HTTP/1.1\r\nHost: h\r\nTransfer-Encoding:\r\nContent-Length: 5\r\n\r\nhello" +
           smuggled,
       {"400"}},
      {"POST / HTTP/1.1\r\nHost: h\r\nContent-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n"
       "0\r\n\r\n" +
           smuggled,
       {"400"}},
      {"POST / HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\nContent-Length: 5\r\n\r\n"
       "0\r\n\r\n" +
           smuggled,
       {"400"}},
      {"POST / HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: foo\r\n\r\n" + smuggled, {"400"}},
      {"POST / HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked, gzip\r\n\r\n" + smuggled,
       {"400"}},
      {"POST / HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\nTransfer-Encoding: "
       "gzip\r\n\r\n" +
           smuggled,
       {"400"}},
      {"POST / HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked, chunked\r\n\r\n0\r\n\r\n" +
           smuggled,
       {"400"}},
      {"POST / HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: gzip, chunked\r\n\r\n0\r\n\r\n" + smuggled,
       {"501"}},
      {"POST / HTTP/1.0\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n" + smuggled, {"400"}},
      {"GET / HTTP/1.1\r\n\r\n" + smuggled, {"400"}},
      {"GET / HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n" + smuggled, {"400"}},
      {"GET / HTTP/1.0\r\nHost: a\r\nHost: b\r\n\r\n" + smuggled, {"400"}},
      // Accepted: one chunked coding, HTTP/1.0 without Host, empty lines first.
      {"POST / HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: Chunked\r\nConnection: close\r\n\r\n"
       "2\r\nab\r\n0\r\n\r\n",
       {"200"}},
      {"GET / HTTP/1.0\r\n\r\n", {"200"}},
      {"\r\n\r\nGET / HTTP/1.1\r\nHost: h\r\n\r\n\r\n\n"
       "GET / HTTP/1.1\r\nHost: h\r\nConnection: close\r\n\r\n",
       {"200", "200"}},
  };
  for (const Case& c : cases) {
    // The marker never appears, so this reads until the server closes. The accepted cases
    // therefore end with Connection: close or use HTTP/1.0.
    std::string reply = exchange(f.listener->port(), c.request, "never sent");
    std::vector<std::string> statuses;
    for (size_t at = reply.find("HTTP/1."); at != std::string::npos;
         at = reply.find("HTTP/1.", at + 1)) {
      // "HTTP/1.1 " is nine characters long, so the three-digit status starts at offset 9.
      statuses.push_back(reply.substr(at + 9, 3));
    }
    EXPECT_EQ(statuses, c.statuses) << c.request << "\n---\n" << reply;
  }
}

// A client that stops reading a reply is cut off once writing makes no
// progress for a while, and its request is cleaned up.
TEST(HttpServer, CutsOffAClientThatStopsReading) {
  ServerFixture f(ServeLimits{.writeStall = 300ms});
  f.session.answer = [](const ScriptRequest&, ReplySlot& slot) {
    // 64 MiB is meant to be far more than the socket buffers hold; a reply that fitted in them
    // would be written in full without the client reading.
    slot.put(textReply(200, std::string(64 << 20, 'x')));
  };
  f.session.startEngine();
  boost::asio::io_context io;
  tcp::socket socket(io);
  socket.connect(tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), f.listener->port()));
  socket.set_option(boost::asio::socket_base::receive_buffer_size(64 << 10));
  boost::asio::write(socket, boost::asio::buffer(kGet));
  // Waits up to 5 s without reading a byte, so only the 300 ms stall limit can end the request in
  // that time.
  for (int i = 0; i < 500 && f.session.cleanedUp == 0; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(f.session.cleanedUp, 1);
  // Drains what the system had already buffered. Receiving less than the body alone shows that the
  // reply was cut off, not completed.
  size_t received = 0;
  char chunk[65536];
  boost::system::error_code ec;
  while (!ec) received += socket.read_some(boost::asio::buffer(chunk), ec);
  EXPECT_LT(received, size_t(64 << 20));
}

// While the script is busy with one request, the I/O goes on without the
// engine thread: a reply being written is finished, another connection is
// accepted and its request times out on time. Then the engine thread serves
// again.
TEST(HttpServer, GoesOnServingWhileTheScriptIsBusy) {
  ServerFixture f(ServeLimits{.reply = 300ms});
  std::atomic<bool> busy{false}, release{false};
  f.session.answer = [&](const ScriptRequest& request, ReplySlot& slot) {
    if (request.path == "/big") slot.put(textReply(200, std::string(16 << 20, 'x')));
    if (request.path == "/fast") slot.put(textReply(200, "fast"));
    // Paths other than these three get no answer and run into the 300 ms reply limit.
    if (request.path != "/busy") return;
    busy = true;
    // Gives up after 2000 x 5 ms = 10 s, so that a test that fails before setting release can
    // still join the engine thread.
    for (int i = 0; i < 2000 && !release; ++i) std::this_thread::sleep_for(5ms);
    busy = false;
  };
  f.session.startEngine();
  auto await = [](const std::function<bool()>& done) {
    for (int i = 0; i < 1000 && !done(); ++i) std::this_thread::sleep_for(5ms);
    return done();
  };

  boost::asio::io_context io;
  tcp::socket big(io);
  big.connect(tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), f.listener->port()));
  // A small receive buffer, left unread for now, keeps most of the 16 MiB reply unwritten until
  // the engine thread is busy.
  big.set_option(boost::asio::socket_base::receive_buffer_size(64 << 10));
  boost::asio::write(big, boost::asio::buffer("GET /big HTTP/1.1\r\nHost: h\r\n\r\n"s));
  ASSERT_TRUE(await([&] { return f.session.lastRequest != 0; }));

  // Written by the holder thread and read only after it is joined.
  std::string held;
  std::thread holder([&] {
    held = exchange(f.listener->port(), "GET /busy HTTP/1.1\r\nHost: h\r\n\r\n",
                    "Request timed out\n");
  });
  ASSERT_TRUE(await([&] { return busy.load(); }));
  std::string received;
  char chunk[65536];
  boost::system::error_code ec;
  while (!ec && !received.ends_with("\r\n0\r\n\r\n")) {
    received.append(chunk, big.read_some(boost::asio::buffer(chunk), ec));
  }
  // Headers and chunk framing come on top of the 16 MiB body, so a complete reply is strictly
  // larger.
  EXPECT_GT(received.size(), size_t(16 << 20));
  std::string other = exchange(f.listener->port(), kGet, "Request timed out\n");
  EXPECT_EQ(other.rfind("HTTP/1.1 504 ", 0), 0u) << other;
  // Still in the /busy answer, so the engine thread cannot have helped with the big reply or with
  // the timeout just received.
  EXPECT_TRUE(busy);

  release = true;
  holder.join();
  EXPECT_EQ(held.rfind("HTTP/1.1 504 ", 0), 0u) << held;
  std::string fast =
      exchange(f.listener->port(), "GET /fast HTTP/1.1\r\nHost: h\r\n\r\n", "\r\n0\r\n\r\n");
  EXPECT_NE(fast.find("fast"), std::string::npos) << fast;
}

}  // namespace
}  // namespace qv
