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
#include <unordered_map>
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
  // The body comes in parts through pushUpload and endUpload, sent in chunked
  // transfer encoding as they arrive; body is then unset.
  bool streamedBody = false;
  std::string redirect;  // "follow", "manual" or "error"
};

// The most bytes, and parts, of a streamed request body that wait for the
// transfer: the script holds back what follows until they are sent.
constexpr size_t kUploadWindow = size_t(256) << 10;
constexpr size_t kUploadParts = 64;

// The most bytes of a response body that a whole-body read takes, and of a
// body whose announced length a fetch accepts.
constexpr size_t kResponseBodyLimit = size_t(1) << 30;

// The most body bytes handed to the engine thread before the script asks for
// more: the transfer pauses there.
constexpr size_t kBodyWindow = size_t(256) << 10;

struct FetchResponse {
  long status = 0;
  std::string statusText;
  HeaderList headers;
  std::string url;  // of the last request, after redirects
  bool redirected = false;
  std::string error;  // when not empty: a network error, the rest is unset
};

// A part of a response body. The last part has `end` set, or `error` for a
// transfer that failed after its headers.
struct BodyPart {
  ByteBuffer bytes;
  bool paused = false;  // the transfer waits for resume()
  bool end = false;
  std::string error;
};

class FetchClient {
 public:
  // Run on the engine thread: with each request's response (its headers), or
  // network error, then with the parts of its body.
  using Deliver = std::function<void(int64_t id, FetchResponse response)>;
  using DeliverBody = std::function<void(int64_t id, BodyPart part)>;
  // Run on the engine thread when a streamed request body that waited
  // (pushUpload gave 0) may go on, or is no longer wanted.
  using UploadDrained = std::function<void(int64_t id)>;

  // Loads libcurl and starts the transfer thread.
  static Result<std::unique_ptr<FetchClient>> start(EventQueue& events, Deliver deliver,
                                                    DeliverBody deliverBody,
                                                    UploadDrained uploadDrained);

  FetchClient(const FetchClient&) = delete;
  FetchClient& operator=(const FetchClient&) = delete;
  // Stops the thread; transfers in flight are dropped without a response.
  ~FetchClient();

  // Engine thread only.
  void submit(int64_t id, FetchRequest request);
  // Stops a transfer, before or during its body.
  void abort(int64_t id);
  // Lets a paused body flow again: the script has read what it was given.
  void resume(int64_t id);
  // A part of a streamed request body: 1 when more may follow at once, 0 when
  // the script should wait for uploadDrained, -1 when the body is no longer
  // wanted (the request is over, or a redirect dropped its body).
  int pushUpload(int64_t id, std::string bytes);
  // The streamed request body is complete.
  void endUpload(int64_t id);
  // A transfer keeps the loop alive unless it waits, paused, for a script to
  // read its body: an unread body does not keep the program running.
  bool busy() const { return inFlight_.size() > paused_.size(); }

 private:
  struct Transfer;

  // A streamed request body as the engine thread sees it.
  struct Upload {
    size_t waiting = 0;        // bytes pushed that the transfer has not taken yet
    size_t parts = 0;          // parts pushed that the transfer has not taken whole yet
    bool drainWanted = false;  // pushUpload gave 0
  };
  // A part of a streamed body on its way to the transfer thread; empty with
  // end set for the end of the body.
  struct UploadPart {
    int64_t id;
    std::string bytes;
    bool end;
  };

  FetchClient(const CurlApi& curl, EventQueue& events, Deliver deliver, DeliverBody deliverBody,
              UploadDrained uploadDrained);
  void run();
  void begin(std::unique_ptr<Transfer> transfer);
  void finish(Transfer* transfer, int code);
  void flush(Transfer& transfer, bool end, std::string error);
  void respond(int64_t id, FetchResponse response);
  void respondBody(int64_t id, BodyPart part);
  // Transfer thread: tells the engine thread how many body bytes (and whole
  // parts) the transfer took, and whether it wants no more.
  void reportUpload(int64_t id, size_t taken, size_t partsTaken, bool over);
  // Engine thread: forgets a streamed body, waking a script that waits.
  void stopUpload(int64_t id);
  void drop(std::vector<std::unique_ptr<Transfer>>::iterator transfer);

  const CurlApi& curl_;
  EventQueue& events_;
  Deliver deliver_;
  DeliverBody deliverBody_;
  UploadDrained uploadDrained_;
  const std::string caFile_;
  const std::string caPath_;
  void* multi_;  // CURLM*, used by the transfer thread (and curl_multi_wakeup)
  std::unordered_set<int64_t> inFlight_;         // engine thread only
  std::unordered_set<int64_t> paused_;           // engine thread only
  std::unordered_map<int64_t, Upload> uploads_;  // engine thread only

  std::mutex mutex_;  // guards the five fields below
  std::deque<std::pair<int64_t, FetchRequest>> submitted_;
  std::vector<int64_t> aborted_;
  std::vector<int64_t> resumed_;
  std::vector<UploadPart> uploadParts_;
  bool stopping_ = false;

  std::vector<std::unique_ptr<Transfer>> transfers_;  // transfer thread only
  std::thread thread_;
};

}  // namespace web
}  // namespace qv
