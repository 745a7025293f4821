// The HTTP and HTTPS requests of the fetch global, made by libcurl's multi
// interface on a thread of its own. Each result reaches the engine thread as a
// step on the session's event queue, as the HTTP host hands requests over.
// Redirects are followed here (not by libcurl) so that the three redirect
// modes and the method changes follow the Fetch Standard.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/byte_buffer.h"
#include "base/error.h"

namespace qv {

class EventQueue;
struct CurlApi;

namespace web {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct FetchRequest {
  std::string method;
  std::string url;
  HeaderList headers;
  std::optional<std::string> body;
  std::string redirect;  // "follow", "manual" or "error"
};

// The most bytes of a response body that a fetch reads: bodies are read whole
// before the response is handed over.
constexpr size_t kResponseBodyLimit = size_t(1) << 30;

struct FetchResponse {
  long status = 0;
  std::string statusText;
  HeaderList headers;
  ByteBuffer body;
  std::string url;  // of the last request, after redirects
  bool redirected = false;
  std::string error;  // when not empty: a network error, the rest is unset
};

class FetchClient {
 public:
  // Runs on the engine thread with each finished request's response.
  using Deliver = std::function<void(int64_t id, FetchResponse response)>;

  // Loads libcurl and starts the transfer thread.
  static Result<std::unique_ptr<FetchClient>> start(EventQueue& events, Deliver deliver);

  FetchClient(const FetchClient&) = delete;
  FetchClient& operator=(const FetchClient&) = delete;
  // Stops the thread; transfers in flight are dropped without a response.
  ~FetchClient();

  // Engine thread only.
  void submit(int64_t id, FetchRequest request);
  void abort(int64_t id);
  bool busy() const { return !inFlight_.empty(); }

 private:
  struct Transfer;

  FetchClient(const CurlApi& curl, EventQueue& events, Deliver deliver);
  void run();
  void begin(std::unique_ptr<Transfer> transfer);
  void finish(Transfer* transfer, int code);
  void respond(int64_t id, FetchResponse response);

  const CurlApi& curl_;
  EventQueue& events_;
  Deliver deliver_;
  const std::string caFile_;
  const std::string caPath_;
  void* multi_;  // CURLM*, used by the transfer thread (and curl_multi_wakeup)
  std::unordered_set<int64_t> inFlight_;  // engine thread only

  std::mutex mutex_;  // guards the three fields below
  std::deque<std::pair<int64_t, FetchRequest>> submitted_;
  std::vector<int64_t> aborted_;
  bool stopping_ = false;

  std::vector<std::unique_ptr<Transfer>> transfers_;  // transfer thread only
  std::thread thread_;
};

}  // namespace web
}  // namespace qv
