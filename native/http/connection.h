// One client connection of the HTTP server. Internal to the server.
#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <list>
#include <memory>
#include <optional>
#include <vector>

#include "http/body_pipe.h"
#include "http/request.h"
#include "http/request_parser.h"
#include "http/response.h"
#include "http/server.h"
#include "http/server_impl.h"

namespace qv {

class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(HttpServer::Impl& server, tcp::socket socket, int64_t listenerId, bool web);
  ~Connection();

  void start();
  // Any thread: the session has ended; idle and reading connections close,
  // a request in progress is answered and then the connection closes.
  void sessionEnded();

 private:
  enum class Stage { Idle, Reading, Offering, Waiting, Writing, Closed };

  // A deadline that moves often at little cost: its timer is re-armed only
  // when the deadline comes earlier than the pending expiry, and an expiry
  // that comes before the deadline waits on. The action runs once the
  // deadline has passed, unless the deadline was cleared first.
  class Deadline {
   public:
    using Action = void (*)(Connection&);
    explicit Deadline(const net::any_io_executor& executor) : timer_(executor) {}
    void set(Connection& owner, net::steady_timer::time_point at, Action action);
    void clear() { action_ = nullptr; }
    // Clears the deadline and stops the timer, for a closing connection.
    void cancel();

   private:
    void arm(Connection& owner);

    net::steady_timer timer_;
    net::steady_timer::time_point at_;
    Action action_ = nullptr;
    bool armed_ = false;  // a wait is pending
  };

  void awaitRequest();
  void readHeader();
  // Skips empty lines, then reads the header.
  void readRequestStart();
  void onHeader(boost::beast::error_code ec);
  void readBody();
  void onBody(boost::beast::error_code ec);

  void beginExchange(ScriptRequest request);
  // Reads outside the parser: between requests, and while the script works
  // on one, to learn that the client has gone.
  void readAhead();
  void onReadAhead(boost::beast::error_code ec, size_t received);
  void onHandOff(bool taken);
  // Gives up the hand-off; onHandOff learns how it ended.
  void withdraw();
  void onDeadline();
  void onClientGone();
  void onSlot();
  // Ends the exchange with the script's reply: written straight from reply
  // when it is simple, else as finish writes a response.
  void answer(WebResponse reply);
  // Makes late callbacks of the exchange stale and stops its reply deadline.
  void endExchange();
  // Ends the exchange: writes response (if any), hands over the clean-up
  // step when the script had the request, then serves on or closes.
  void finish(std::optional<HttpResponse> response);
  void write(HttpResponse response);
  // Writes the head of a streamed reply, then its body as the pipe yields it,
  // in chunks (or, on HTTP/1.0, up to the connection's end).
  void writeStream(HttpResponse head, std::shared_ptr<BodyPipe> pipe);
  void pumpStream();
  // After the last byte of a reply: clean-up, then serve on or close.
  void onReplyWritten(boost::beast::error_code ec);
  // Writes the head in output_, the body of exchange_->response and tail;
  // the connection then serves on if keepAlive, else closes.
  void send(bool keepAlive, std::string_view tail);
  // Writes a host reply and closes the connection, lingering for input.
  void replyAndClose(unsigned status, std::string_view message);
  void lingerAndClose();
  void discardInput();

  void closeSocket();

  // One request and its reply, from the first byte of the header to the last
  // byte of the reply; a new exchange starts from a fresh record.
  struct Exchange {
    net::steady_timer::time_point start;  // of the header's time
    std::optional<RequestParser> parser;
    RequestTarget target;  // once the header is in
    ReplyContext context;
    bool readTimedOut = false;
    bool refused = false;  // answered by the server itself; the connection closes

    // With the script.
    int64_t requestId = 0;
    std::shared_ptr<ReplySlot> slot;
    EventQueue::OfferHandle offer;
    bool dispatched = false;  // the script has it: its clean-up is owed
    bool deadlinePassed = false;
    bool clientGone = false;

    // The reply being written.
    HttpResponse response;
    bool keepAlive = false;
    std::shared_ptr<BodyPipe> pipe;  // of a streamed reply
    std::string frame;               // the piece of it being written
    bool chunked = false;
  };

  HttpServer::Impl& server_;
  tcp::socket socket_;
  const int64_t listenerId_;
  const bool web_;  // requests go to the script as received
  std::list<std::weak_ptr<Connection>>::iterator registration_;
  bool registered_ = false;

  Stage stage_ = Stage::Idle;
  std::optional<Exchange> exchange_;  // from the first request on
  // Counts exchanges and their ends, so that a late callback can tell that
  // the exchange it was made for is over.
  uint64_t exchangeSeq_ = 0;
  bool ended_ = false;       // the session ended: no further exchange
  bool peerClosed_ = false;  // the client closed its side: no further exchange
  bool readingAhead_ = false;
  boost::beast::flat_buffer buffer_;
  std::string output_;  // the head of a reply; kept to serve the next one
  Deadline readDeadline_;
  Deadline replyDeadline_;
};

}  // namespace qv
