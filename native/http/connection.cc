/*
 * Carries one client connection through its requests: read and check the header, read the body,
 * offer the request to the engine thread, wait for the reply in a slot, write it, then start over
 * or close. stage_ says where the connection stands, and handlers that can come late check it
 * before they act. exchange_ holds the state of one request and its reply. News from the engine
 * side is posted to the socket's executor. Pending socket and timer operations hold a shared_ptr
 * to the connection, which keeps it alive until they end.
 */
#include "http/connection.h"

#include <array>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>
#include <charconv>

#include "base/text.h"
#include "http/header_check.h"

namespace qv {

namespace beast = boost::beast;
namespace http = beast::http;

namespace {

// The result refers to the same bytes as text and is valid only as long as they are.
std::string_view view(beast::string_view text) { return {text.data(), text.size()}; }

// Bytes asked of the socket by one read outside the HTTP parser.
constexpr size_t kReadChunk = 4096;

// The reply buffer a connection keeps for its next reply at most; a larger
// one is given back once written.
constexpr size_t kKeptOutput = 64 * 1024;

// How long a refused request's remaining input is read before closing.
constexpr std::chrono::seconds kLinger{2};

// Bytes handed to the socket by one write at most.
constexpr size_t kWriteChunk = 1 << 20;

// Empty lines before a request line are ignored: drops the line breaks at the
// start of buffer.
void dropLineBreaks(beast::flat_buffer& buffer) {
  auto data = static_cast<const char*>(buffer.data().data());
  // For a buffer holding "\r\n\nGET /", n stops at 3 and the request line then starts at the first
  // byte.
  size_t n = 0;
  while (n < buffer.size() && (data[n] == '\r' || data[n] == '\n')) ++n;
  buffer.consume(n);
}

}  // namespace

// The timers take their executor from socket_, not from the moved-from parameter, so socket_ must
// be initialized before them.
Connection::Connection(HttpServer::Impl& server, tcp::socket socket, int64_t listenerId, bool web)
    : server_(server),
      socket_(std::move(socket)),
      listenerId_(listenerId),
      web_(web),
      readDeadline_(socket_.get_executor()),
      replyDeadline_(socket_.get_executor()) {}

Connection::~Connection() {
  if (registered_) server_.untrack(registration_);
}

// Can't be done in the constructor: shared_from_this needs a shared_ptr that already owns the
// connection.
void Connection::start() {
  registered_ = server_.track(shared_from_this(), registration_);
  if (!registered_) {
    closeSocket();
    return;
  }
  readHeader();  // the first request's header time starts at the connection
}

void Connection::sessionEnded() {
  // Posted so that stage_ and ended_ are touched on the connection's own executor. A request
  // already offered, waiting or being answered runs to its end; ended_ then keeps the connection
  // from being used again.
  net::post(socket_.get_executor(), [self = shared_from_this()] {
    self->ended_ = true;
    if (self->stage_ == Stage::Idle || self->stage_ == Stage::Reading ||
        self->stage_ == Stage::Closed) {
      self->closeSocket();  // a lingering close ends too
    }
  });
}

void Connection::Deadline::set(Connection& owner, net::steady_timer::time_point at, Action action) {
  at_ = at;
  action_ = action;
  // A wait that ends no later than the new time is left running, which spares the timer a cancel
  // and a new wait. If a wait runs until second 10 and the deadline moves to 15, the handler wakes
  // at 10, sees that 15 is not reached and arms again for 15. Only an earlier deadline has to
  // replace the wait.
  if (!armed_ || timer_.expiry() > at) arm(owner);
}

void Connection::Deadline::arm(Connection& owner) {
  armed_ = true;
  timer_.expires_at(at_);  // a pending wait ends as aborted
  timer_.async_wait([this, self = owner.shared_from_this()](beast::error_code ec) {
    if (ec == net::error::operation_aborted) return;  // re-armed or cancelled
    armed_ = false;
    if (!action_) return;
    if (net::steady_timer::clock_type::now() < at_) {
      arm(*self);
      return;
    }
    // The action is taken out before it runs, so it fires once and may itself set this deadline
    // again.
    std::exchange(action_, nullptr)(*self);
  });
}

// Clearing armed_ makes the next set start a fresh wait, whatever expiry the timer still holds.
void Connection::Deadline::cancel() {
  action_ = nullptr;
  armed_ = false;
  timer_.cancel();
}

void Connection::closeSocket() {
  // Set first, so that handlers of operations which the close aborts find the connection closed
  // and leave it alone. Errors are ignored because the peer may already have disconnected.
  stage_ = Stage::Closed;
  readDeadline_.cancel();
  replyDeadline_.cancel();
  beast::error_code ignored;
  socket_.shutdown(tcp::socket::shutdown_both, ignored);
  socket_.close(ignored);
}

void Connection::awaitRequest() {
  stage_ = Stage::Idle;
  dropLineBreaks(buffer_);
  // A client may send its next request before it has the last reply. Those bytes are already in
  // the buffer, so waiting for the socket could wait for input that never comes.
  if (buffer_.size() > 0) {
    readHeader();
    return;
  }
  readDeadline_.set(*this, net::steady_timer::clock_type::now() + server_.limits.idle,
                    [](Connection& self) { self.closeSocket(); });
  readAhead();
}

void Connection::readAhead() {
  // A read rather than a wait for readability: a wait would re-arm the
  // socket's registration with a system call every time.
  if (readingAhead_) return;
  // A read begun while a request waited for its reply may still be running when the connection
  // turns idle. It then serves as the idle read, since onReadAhead goes by the stage at
  // completion. A second read beside it would write to the same part of buffer_.
  readingAhead_ = true;
  socket_.async_read_some(buffer_.prepare(kReadChunk),
                          [self = shared_from_this()](beast::error_code ec, size_t n) {
                            self->readingAhead_ = false;
                            self->buffer_.commit(n);
                            self->onReadAhead(ec, n);
                          });
}

void Connection::onReadAhead(beast::error_code ec, size_t received) {
  if (ec == net::error::operation_aborted) return;
  bool gone = ec || received == 0;
  switch (stage_) {
    case Stage::Idle:
      // Line breaks alone do not begin a request: the connection stays idle and reads on, under
      // the idle deadline already running.
      dropLineBreaks(buffer_);
      if (gone) {
        closeSocket();
      } else if (buffer_.size() > 0) {
        readHeader();
      } else {
        readAhead();
      }
      break;
    case Stage::Offering:
    case Stage::Waiting:
      // Bytes of a next request wait in the buffer; the end of the stream
      // means the client has gone.
      if (gone) onClientGone();
      break;
    case Stage::Writing:
      if (gone) peerClosed_ = true;  // close once the reply is out
      break;
    default:
      break;
  }
}

void Connection::readHeader() {
  stage_ = Stage::Reading;
  exchange_.emplace();
  // Both read deadlines count from this moment, so time spent on the header is taken from the time
  // left for the body.
  exchange_->start = net::steady_timer::clock_type::now();
  exchange_->parser.emplace();
  exchange_->parser->header_limit(server_.limits.headerBytes);
  exchange_->parser->body_limit(server_.limits.bodyBytes);
  // A client too slow with its header is cut off without a reply.
  readDeadline_.set(*this, exchange_->start + server_.limits.readHeader, [](Connection& self) {
    self.exchange_->readTimedOut = true;
    self.closeSocket();
  });
  readRequestStart();
}

// Repeats through its own completion until something other than a line break has arrived, so the
// parser starts at the request line. The deadline set in readHeader covers all rounds.
void Connection::readRequestStart() {
  dropLineBreaks(buffer_);
  if (buffer_.size() > 0) {
    http::async_read_header(
        socket_, buffer_, *exchange_->parser,
        [self = shared_from_this()](beast::error_code ec, size_t) { self->onHeader(ec); });
    return;
  }
  socket_.async_read_some(buffer_.prepare(kReadChunk),
                          [self = shared_from_this()](beast::error_code ec, size_t n) {
                            self->buffer_.commit(n);
                            if (self->stage_ != Stage::Reading) return;
                            if (ec) {
                              // onHeader closes without a reply when the client has simply left
                              // before sending a request.
                              self->onHeader(ec);
                            } else {
                              self->readRequestStart();
                            }
                          });
}

void Connection::onHeader(beast::error_code ec) {
  if (stage_ != Stage::Reading) return;
  readDeadline_.clear();
  // A Content-Length above the limit already fails here, before any of the body is read; a chunked
  // body can exceed the limit only in onBody.
  if (ec == http::error::body_limit) {
    replyAndClose(413, "Request body too large");
    return;
  }
  if (ec == http::error::header_limit) {
    replyAndClose(431, "Request Header Fields Too Large");
    return;
  }
  if (ec) {
    // A client that has left or run out of time gets no reply; what remains are malformed headers,
    // which get a 400.
    bool dropped = exchange_->readTimedOut || ec == http::error::end_of_stream ||
                   ec == net::error::eof || ec == net::error::connection_reset ||
                   ec == net::error::operation_aborted;
    if (dropped) {
      closeSocket();
    } else {
      replyAndClose(400, "Bad Request");
    }
    return;
  }
  const auto& request = exchange_->parser->get();
  exchange_->context = ReplyContext{request.version() == 10 ? 10u : 11u,
                                    request.method() == http::verb::head, request.keep_alive()};
  // Header and target are judged before the body is read or 100 Continue is sent, so a client that
  // waits for permission does not send a body for a refused request.
  switch (checkRequestHeader(request.base())) {
    case HeaderVerdict::Accept:
      break;
    case HeaderVerdict::BadRequest:
      replyAndClose(400, "Bad Request");
      return;
    case HeaderVerdict::NotImplemented:
      replyAndClose(501, "Not Implemented");
      return;
  }
  std::optional<RequestTarget> target = parseRequestTarget(view(request.target()));
  if (!target) {
    replyAndClose(400, "Bad Request");
    return;
  }
  exchange_->target = std::move(*target);
  // The body may take what is left of the request's time.
  readDeadline_.set(*this, exchange_->start + server_.limits.readRequest, [](Connection& self) {
    // Cancelling leaves the socket open, unlike the header deadline. The body read ends with an
    // error while the stage is still Reading, so onBody can answer 400.
    self.exchange_->readTimedOut = true;
    beast::error_code ignored;
    self.socket_.cancel(ignored);
  });
  // A request without a body is complete with its header; onBody also clears the deadline just
  // set.
  if (exchange_->parser->is_done()) {
    onBody({});
    return;
  }
  if (request.version() >= 11 &&
      equalsIgnoringAsciiCase(view(request[http::field::expect]), "100-continue")) {
    // Static because the write only refers to the bytes and goes on after this function has
    // returned. The body is read once the client has been told to send it.
    static constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
    net::async_write(socket_, net::buffer(kContinue.data(), kContinue.size()),
                     [self = shared_from_this()](beast::error_code ec, size_t) {
                       if (self->stage_ != Stage::Reading) return;
                       if (ec) {
                         self->closeSocket();
                         return;
                       }
                       self->readBody();
                     });
    return;
  }
  readBody();
}

void Connection::readBody() {
  http::async_read(socket_, buffer_, *exchange_->parser,
                   [self = shared_from_this()](beast::error_code ec, size_t) {
                     if (self->stage_ != Stage::Reading) return;
                     self->onBody(ec);
                   });
}

void Connection::onBody(beast::error_code ec) {
  readDeadline_.clear();
  if (ec == http::error::body_limit) {
    replyAndClose(413, "Request body too large");
    return;
  }
  if (ec) {
    replyAndClose(400, "Invalid request body");
    return;
  }
  auto request = exchange_->parser->release();
  RequestFields fields;
  fields.method = std::string(request.method_string());
  fields.target = std::move(exchange_->target);
  for (const auto& field : request) {
    // A repeated header name gives one pair for each occurrence, so no value is lost.
    fields.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
  }
  fields.body = std::move(request.body());
  if (web_) {
    ScriptRequest received;
    received.received = std::move(fields);
    beginExchange(std::move(received));
    return;
  }
  beginExchange(scriptRequest(std::move(fields)));
}

void Connection::beginExchange(ScriptRequest request) {
  stage_ = Stage::Offering;
  // Numbers the exchange so that a late hand-off report can be told from a current one.
  // endExchange counts on as well: an exchange begun as 5 leaves 6 behind, and a report still
  // carrying 5 is dropped.
  ++exchangeSeq_;
  exchange_->requestId = server_.session.takeId();
  // The slot and the offer may outlive the connection, so their callbacks hold it weakly and do
  // nothing once it is gone. While it lives, they post to its executor instead of touching its
  // state directly.
  std::weak_ptr<Connection> weak = weak_from_this();
  auto runOnConnection = [weak](auto handler) {
    if (auto self = weak.lock()) net::post(self->socket_.get_executor(), std::bind(handler, self));
  };
  exchange_->slot = std::make_shared<ReplySlot>([runOnConnection] {
    runOnConnection([](const std::shared_ptr<Connection>& c) { c->onSlot(); });
  });

  replyDeadline_.set(*this, net::steady_timer::clock_type::now() + server_.limits.reply,
                     [](Connection& self) { self.onDeadline(); });
  // If bytes of a next request are already buffered, no read is started, so the buffer does not
  // grow while the script works.
  if (buffer_.size() == 0) readAhead();  // to see the client leave

  ServeSession* session = &server_.session;
  exchange_->offer = server_.offer(
      [session, listener = listenerId_, id = exchange_->requestId, request = std::move(request),
       slot = exchange_->slot] { session->dispatch(listener, id, request, slot); },
      // A taken request is normally heard of through its reply; the hand-off
      // itself is reported only when the connection asked for it.
      [runOnConnection, slot = exchange_->slot, exchange = exchangeSeq_](bool taken) {
        if (taken && !slot->markTaken()) return;
        runOnConnection([taken, exchange](const std::shared_ptr<Connection>& c) {
          if (exchange == c->exchangeSeq_) c->onHandOff(taken);
        });
      });
}

void Connection::onHandOff(bool taken) {
  // The hand-off can be learned from the offer's report, from withdraw or from onSlot; the first
  // one moves the stage on and the others stop here.
  if (stage_ != Stage::Offering) return;
  exchange_->offer.reset();
  if (!taken) {
    // A client that has gone is considered first, as nobody is left to answer. With neither flag
    // set, the offer was turned down without the connection asking, so the connection is not kept
    // for another request.
    if (exchange_->clientGone) {
      finish(std::nullopt);
    } else if (exchange_->deadlinePassed) {
      finish(plainResponse(504, "Request timed out", exchange_->context));
    } else {
      ended_ = true;
      finish(plainResponse(503, "Service unavailable", exchange_->context));
    }
    return;
  }
  stage_ = Stage::Waiting;
  // From here on the engine knows the request id, so finish or onReplyWritten must call cleanUp
  // for it. A request that was never taken needs none.
  exchange_->dispatched = true;
  if (exchange_->clientGone) {
    finish(std::nullopt);
  } else if (exchange_->deadlinePassed) {
    finish(plainResponse(504, "Request timed out", exchange_->context));
  } else {
    onSlot();  // the script may have answered at once
  }
}

void Connection::withdraw() {
  // True means the engine already has the request, so the exchange goes on as handed over.
  // Otherwise the offer is called back from the queue, and its report arrives later with either
  // outcome.
  if (exchange_->slot->wantHandOff()) {
    onHandOff(true);
  } else {
    server_.session.eventQueue().withdraw(exchange_->offer);  // onHandOff decides
  }
}

void Connection::onDeadline() {
  // Kept as a flag because, while the request is still on offer, the 504 has to wait until
  // onHandOff knows whether the engine took it. A request already waiting is answered at once.
  exchange_->deadlinePassed = true;
  if (stage_ == Stage::Offering) {
    withdraw();
  } else if (stage_ == Stage::Waiting) {
    finish(plainResponse(504, "Request timed out", exchange_->context));
  }
}

void Connection::onClientGone() {
  exchange_->clientGone = true;
  if (stage_ == Stage::Offering) {
    withdraw();
  } else if (stage_ == Stage::Waiting) {
    finish(std::nullopt);
  }
}

void Connection::onSlot() {
  // The hand-off is usually not reported on its own, so the first notice from the slot moves the
  // stage from Offering to Waiting.
  if (stage_ == Stage::Offering && exchange_->slot->taken()) {
    onHandOff(true);  // which comes back here
    return;
  }
  // A notice posted before the exchange ended may arrive afterwards, when the slot has been reset;
  // this check comes before the slot is used.
  if (stage_ != Stage::Waiting) return;
  if (std::optional<WebResponse> reply = exchange_->slot->take()) {
    answer(std::move(*reply));
  } else if (exchange_->slot->abandoned()) {
    ended_ = true;
    finish(plainResponse(503, "Service unavailable", exchange_->context));
  }
}

void Connection::answer(WebResponse reply) {
  if (reply.fields) {
    // Copied because reply is moved from on the next line.
    std::shared_ptr<BodyPipe> pipe = reply.stream;
    HttpResponse response = webResponse(std::move(reply), exchange_->context);
    // A stream is pumped only if its framing fits the version: chunked for HTTP/1.1, unchunked for
    // HTTP/1.0. Other replies, and those to HEAD requests, go out through finish, and the pipe no
    // longer wakes the connection.
    if (pipe && response.chunked() == (response.version() >= 11) && !exchange_->context.head) {
      endExchange();
      writeStream(std::move(response), std::move(pipe));
    } else {
      if (pipe) pipe->setWake(nullptr);
      finish(std::move(response));
    }
    return;
  }
  ReplyContext context = exchange_->context;
  // This path renders the head itself and bypasses write, which would otherwise apply ended_.
  if (ended_) context.keepAlive = false;
  std::optional<std::string_view> tail = renderSimpleReply(reply, context, output_);
  if (!tail) {
    finish(scriptResponse(std::move(reply), exchange_->context));
    return;
  }
  endExchange();
  // The body moves into exchange_, because send refers to it in place until the write has
  // completed.
  exchange_->response.body() = std::move(reply.body);
  send(context.keepAlive, *tail);
}

// Must come before the reply is written: it drops the script's time limit, and replyDeadline_ then
// serves as the stall limit of the write.
void Connection::endExchange() {
  ++exchangeSeq_;
  replyDeadline_.clear();
  exchange_->slot.reset();
}

void Connection::finish(std::optional<HttpResponse> response) {
  endExchange();
  if (!response) {
    // Nothing is written here, so onReplyWritten will not run and the engine has to be told now.
    if (exchange_->dispatched) server_.cleanUp(exchange_->requestId);
    closeSocket();
    return;
  }
  write(std::move(*response));
}

void Connection::write(HttpResponse response) {
  if (ended_) response.keep_alive(false);
  bool keepAlive = response.keep_alive();
  exchange_->response = std::move(response);
  send(keepAlive, renderHead(exchange_->response, output_, exchange_->context.head));
}

void Connection::writeStream(HttpResponse head, std::shared_ptr<BodyPipe> pipe) {
  if (ended_) head.keep_alive(false);
  stage_ = Stage::Writing;
  exchange_->keepAlive = head.keep_alive();
  exchange_->chunked = head.chunked();
  exchange_->pipe = std::move(pipe);
  std::weak_ptr<Connection> weak = weak_from_this();
  // Held weakly, since the connection owns the exchange, the exchange the pipe and the pipe this
  // function; a shared_ptr would close the circle. The pipe wakes only after a take that found it
  // empty, and the first take follows the head, so a wake does not start a second write beside a
  // running one.
  exchange_->pipe->setWake([weak] {
    if (auto self = weak.lock()) {
      net::post(self->socket_.get_executor(), [self] { self->pumpStream(); });
    }
  });
  renderHead(head, output_);
  replyDeadline_.set(*this, net::steady_timer::clock_type::now() + server_.limits.writeStall,
                     [](Connection& self) { self.closeSocket(); });
  net::async_write(socket_, net::buffer(output_),
                   [self = shared_from_this()](beast::error_code ec, size_t) {
                     self->replyDeadline_.clear();
                     if (ec) {
                       self->onReplyWritten(ec);
                     } else {
                       self->pumpStream();
                     }
                   });
}

// Each round takes all that is queued and writes it as one frame; the write's completion starts
// the next round. An empty pipe ends the chain until the wake restarts it.
void Connection::pumpStream() {
  if (stage_ != Stage::Writing || !exchange_->pipe) return;
  bool drained = false;
  std::string& frame = exchange_->frame;
  BodyPipe::Taken taken = exchange_->pipe->take(frame, drained);
  // The producer stopped at the high-water mark, so the engine is told that this stream may go on.
  if (drained) {
    ServeSession* session = &server_.session;
    server_.offer([session, id = exchange_->requestId] { session->bodyDrained(id); }, [](bool) {});
  }
  switch (taken) {
    // The stall deadline was cleared when the last write completed, so a script may pause between
    // pieces without losing the connection.
    case BodyPipe::Taken::Empty:
      return;  // the pipe's wake comes back here
    case BodyPipe::Taken::Failed:
      // The body broke off: the client sees an incomplete reply.
      exchange_->pipe->setWake(nullptr);
      exchange_->pipe.reset();
      // The error rules out both keep-alive and lingering, so the socket closes without the final
      // chunk.
      onReplyWritten(net::error::connection_aborted);
      return;
    case BodyPipe::Taken::End:
      exchange_->pipe->setWake(nullptr);
      exchange_->pipe.reset();
      if (!exchange_->chunked) {
        onReplyWritten({});
        return;
      }
      // A chunk of size zero ends the body. It replaces the previous frame, which take leaves in
      // place when it reports the end.
      frame = "0\r\n\r\n";
      break;
    case BodyPipe::Taken::Data:
      if (exchange_->chunked) {
        // The size goes in front in hexadecimal: 6000 bytes become "1770\r\n", the bytes and
        // "\r\n", 6008 in all. Data is never empty, which matters because a zero size would end
        // the body early.
        char size[20];
        auto end = std::to_chars(size, size + sizeof size, frame.size(), 16).ptr;
        frame.insert(0, std::string(size, end) + "\r\n");
        frame += "\r\n";
      }
      break;
  }
  // The pipe was reset above only when the end was reached, so this frame is the closing one.
  bool last = !exchange_->pipe;
  auto stalled = [](Connection& self) { self.closeSocket(); };
  replyDeadline_.set(*this, net::steady_timer::clock_type::now() + server_.limits.writeStall,
                     stalled);
  net::async_write(socket_, net::buffer(frame),
                   [self = shared_from_this(), last](beast::error_code ec, size_t) {
                     self->replyDeadline_.clear();
                     if (ec || last) {
                       // The engine side may still hold the pipe and push to it; without the wake
                       // it no longer reaches this connection.
                       if (self->exchange_->pipe) self->exchange_->pipe->setWake(nullptr);
                       self->exchange_->pipe.reset();
                       self->onReplyWritten(ec);
                     } else {
                       self->pumpStream();
                     }
                   });
}

void Connection::send(bool keepAlive, std::string_view tail) {
  stage_ = Stage::Writing;
  // Stored because the response may already be gone when onReplyWritten decides whether to go on.
  exchange_->keepAlive = keepAlive;
  // The body goes to the socket from where it lies, between head and tail.
  std::array<net::const_buffer, 3> buffers{net::buffer(output_),
                                           net::buffer(exchange_->response.body()),
                                           net::buffer(tail.data(), tail.size())};
  auto stalled = [](Connection& self) { self.closeSocket(); };
  replyDeadline_.set(*this, net::steady_timer::clock_type::now() + server_.limits.writeStall,
                     stalled);
  net::async_write(
      socket_, buffers,
      // Every piece the client takes moves the deadline: only a client that
      // stops reading is cut off.
      [this, stalled](beast::error_code ec, size_t) -> size_t {
        // Called before each write with the result so far; the return value is the most the next
        // write may send, and 0 ends the operation. A body of 2.5 MiB thus takes at least three
        // writes, each with a fresh deadline. The raw this is kept valid by the shared_ptr in the
        // completion handler.
        if (ec) return 0;
        replyDeadline_.set(*this, net::steady_timer::clock_type::now() + server_.limits.writeStall,
                           stalled);
        return kWriteChunk;
      },
      [self = shared_from_this()](beast::error_code ec, size_t) {
        self->replyDeadline_.clear();
        self->onReplyWritten(ec);
      });
}

void Connection::onReplyWritten(beast::error_code ec) {
  exchange_->response = {};  // a large body is given back at once
  std::string().swap(exchange_->frame);
  // The reply is out before the engine thread hears of its end.
  if (exchange_->dispatched) server_.cleanUp(exchange_->requestId);
  if (output_.capacity() > kKeptOutput) std::string().swap(output_);
  // A next request needs a reply written without error, a running session, a client that has not
  // closed its side and a reply that allowed it.
  bool keepAlive = !ec && !ended_ && !peerClosed_ && exchange_->keepAlive;
  if (keepAlive) {
    awaitRequest();
  } else if (!ec && exchange_->refused) {
    lingerAndClose();
  } else {
    closeSocket();
  }
}

void Connection::replyAndClose(unsigned status, std::string_view message) {
  ReplyContext context = exchange_->context;
  // The request may be refused before onHeader has filled in the context, so version and method
  // come from the parser if it got through the header. Otherwise the context stands as it is.
  if (exchange_->parser && exchange_->parser->is_header_done()) {
    const auto& request = exchange_->parser->get();
    context.version = request.version() == 10 ? 10 : 11;
    context.head = request.method() == http::verb::head;
  }
  context.keepAlive = false;
  // Makes onReplyWritten linger instead of closing at once.
  exchange_->refused = true;
  write(plainResponse(status, message, context));
}

void Connection::lingerAndClose() {
  // The client may still be sending a body that was refused. Reading it for a
  // while lets the reply reach the client instead of a reset connection.
  stage_ = Stage::Closed;
  beast::error_code ignored;
  socket_.shutdown(tcp::socket::shutdown_send, ignored);
  // Set once and not moved by input, so a client that keeps sending is still cut off after two
  // seconds.
  readDeadline_.set(*this, net::steady_timer::clock_type::now() + kLinger,
                    [](Connection& self) { self.closeSocket(); });
  discardInput();
}

void Connection::discardInput() {
  // Emptied before each read, so the discarded input does not pile up. The loop ends when the
  // client closes or the deadline closes the socket, as both make the read fail.
  buffer_.clear();
  socket_.async_read_some(buffer_.prepare(kReadChunk),
                          [self = shared_from_this()](beast::error_code ec, size_t) {
                            if (ec) {
                              self->closeSocket();
                            } else {
                              self->discardInput();
                            }
                          });
}

}  // namespace qv
