#include "web/fetch_client.h"

#include <ada.h>
#include <curl/curl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/text.h"
#include "engine/event_queue.h"
#include "platform/curl_api.h"

namespace qv::web {

namespace {

constexpr int kMaxRedirects = 20;
constexpr int kPollMilliseconds = 1000;

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

bool isRedirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool sameOrigin(const std::string& a, const std::string& b) {
  auto first = ada::parse<ada::url_aggregator>(a);
  auto second = ada::parse<ada::url_aggregator>(b);
  return first && second && first->get_origin() == second->get_origin();
}

bool isHttpScheme(const std::string& url) {
  auto parsed = ada::parse<ada::url_aggregator>(url);
  return parsed && (parsed->type == ada::scheme::HTTP || parsed->type == ada::scheme::HTTPS);
}

bool hasCredentials(const std::string& url) {
  auto parsed = ada::parse<ada::url_aggregator>(url);
  return parsed && parsed->has_credentials();
}

// A response that stands for a network error.
FetchResponse networkError(std::string text) {
  FetchResponse response;
  response.error = std::move(text);
  return response;
}

// Headers that frame the message or the connection: the client writes its
// own, so a script's could only put a second, disagreeing framing on the wire
// (a request smuggled behind the body, a server left waiting for bytes).
bool isFramingHeader(const std::string& name) {
  return name == "content-length" || name == "transfer-encoding" || name == "host" ||
         name == "connection" || name == "keep-alive" || name == "upgrade" || name == "te" ||
         name == "trailer" || name == "expect";
}

// The request headers that describe a body, dropped when a redirect turns
// the request into a GET.
bool isBodyHeader(const std::string& name) {
  return name == "content-encoding" || name == "content-language" || name == "content-location" ||
         name == "content-type" || name == "content-length";
}

constexpr const char* kBodyTooLarge =
    "the response body is larger than 1 GiB, the most that fetch reads whole";
constexpr const char* kOutOfMemory = "out of memory while reading the response";

}  // namespace

struct FetchClient::Transfer {
  Transfer(FetchClient& client, int64_t id, FetchRequest request)
      : client(client), id(id), request(std::move(request)) {}

  FetchClient& client;
  int64_t id;
  FetchRequest request;
  int redirects = 0;
  CURL* easy = nullptr;
  curl_slist* headerLines = nullptr;
  char message[CURL_ERROR_SIZE] = {};
  FetchResponse response;
  // Why a callback stopped the transfer, if one did.
  const char* stopped = nullptr;
  // Set once the final response's headers went to the engine thread: its
  // body follows in parts (the body of a redirect that is followed is dropped).
  bool streaming = false;
  ByteBuffer pending;     // body bytes not yet handed over
  size_t handedOver = 0;  // bytes handed over since the script last read
  bool paused = false;
  bool pauseReported = false;
  // A streamed request body: the parts not yet sent (the first from
  // uploadOffset), whether the script has ended it, whether libcurl waits for
  // more, and the bytes taken since the engine thread last heard of it.
  std::deque<std::string> upload;
  size_t uploadOffset = 0;
  bool uploadEnded = false;
  bool sendPaused = false;
  size_t uploadTaken = 0;
  size_t uploadPartsTaken = 0;

  // The pause state that leaves the other direction as it is.
  long pauseMask() const {
    return (paused ? CURLPAUSE_RECV : 0) | (sendPaused ? CURLPAUSE_SEND : 0);
  }

  // libcurl's callbacks: an exception must not pass through libcurl, so a
  // failure stops the transfer instead (a count other than the one given).
  static size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    try {
      std::string_view line = trimSpace(std::string_view(data, size * count));
      if (line.empty()) {
        transfer->headersEnded();
      } else {
        transfer->addHeaderLine(line);
      }
    } catch (const std::bad_alloc&) {
      transfer->stopped = kOutOfMemory;
      return 0;
    }
    return size * count;
  }

  static size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    if (!transfer->streaming) return size * count;
    ByteBuffer& body = transfer->pending;
    if (transfer->handedOver + body.size() >= kBodyWindow) {
      transfer->paused = true;
      return CURL_WRITEFUNC_PAUSE;  // libcurl offers these bytes again on resume
    }
    if (!body.append(data, size * count)) {
      transfer->stopped = kOutOfMemory;
      return 0;
    }
    return size * count;
  }

  // The next bytes of a streamed request body; libcurl asks again on resume
  // when there are none yet, and 0 bytes end the body.
  static size_t onRead(char* buffer, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    size_t room = size * count;
    size_t given = 0;
    std::deque<std::string>& parts = transfer->upload;
    while (given < room && !parts.empty()) {
      const std::string& front = parts.front();
      size_t n = std::min(room - given, front.size() - transfer->uploadOffset);
      std::memcpy(buffer + given, front.data() + transfer->uploadOffset, n);
      given += n;
      transfer->uploadOffset += n;
      if (transfer->uploadOffset == front.size()) {
        parts.pop_front();
        transfer->uploadOffset = 0;
        ++transfer->uploadPartsTaken;
      }
    }
    transfer->uploadTaken += given;
    if (given > 0 || transfer->uploadEnded) return given;
    transfer->sendPaused = true;
    return CURL_READFUNC_PAUSE;
  }

  // The blank line after a response's headers: a final response, unless it is
  // a redirect that is followed, goes to the engine thread now. (The blank
  // line after a chunked body's trailers changes nothing.)
  void headersEnded() {
    if (streaming) return;
    long status = 0;
    client.curl_.easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200) return;
    bool hasLocation =
        std::any_of(response.headers.begin(), response.headers.end(),
                    [](const auto& h) { return asciiLowered(h.first) == "location"; });
    if (isRedirect(status) && hasLocation && request.redirect != "manual") return;
    streaming = true;
    response.status = status;
    client.respond(id, std::move(response));
    response = FetchResponse();
  }

  void addHeaderLine(std::string_view line) {
    if (line.starts_with("HTTP/")) {  // a new response (after 1xx): start over
      response.headers.clear();
      size_t code = line.find(' ');
      size_t text = code == std::string_view::npos ? code : line.find(' ', code + 1);
      response.statusText =
          text == std::string_view::npos ? "" : std::string(trimSpace(line.substr(text + 1)));
    } else if (size_t colon = line.find(':'); colon != std::string_view::npos) {
      response.headers.emplace_back(std::string(trimSpace(line.substr(0, colon))),
                                    std::string(trimSpace(line.substr(colon + 1))));
    }
  }
};

Result<std::unique_ptr<FetchClient>> FetchClient::start(EventQueue& events, Deliver deliver,
                                                        DeliverBody deliverBody,
                                                        UploadDrained uploadDrained) {
  Result<const CurlApi*> curl = curlApi();
  if (!curl) return curl.error();
  std::unique_ptr<FetchClient> client(new FetchClient(
      **curl, events, std::move(deliver), std::move(deliverBody), std::move(uploadDrained)));
  if (!client->multi_) return Error("cannot create a libcurl multi handle");
  client->thread_ = std::thread([raw = client.get()] { raw->run(); });
  return client;
}

FetchClient::FetchClient(const CurlApi& curl, EventQueue& events, Deliver deliver,
                         DeliverBody deliverBody, UploadDrained uploadDrained)
    : curl_(curl),
      events_(events),
      deliver_(std::move(deliver)),
      deliverBody_(std::move(deliverBody)),
      uploadDrained_(std::move(uploadDrained)),
      caFile_(environment("SSL_CERT_FILE")),
      caPath_(environment("SSL_CERT_DIR")),
      multi_(curl.multi_init()) {}

FetchClient::~FetchClient() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  if (thread_.joinable()) {
    curl_.multi_wakeup(multi_);
    thread_.join();
  }
  if (multi_) curl_.multi_cleanup(multi_);
}

void FetchClient::submit(int64_t id, FetchRequest request) {
  inFlight_.insert(id);
  if (request.streamedBody) uploads_[id] = Upload();
  {
    std::lock_guard lock(mutex_);
    submitted_.emplace_back(id, std::move(request));
  }
  curl_.multi_wakeup(multi_);
}

void FetchClient::abort(int64_t id) {
  paused_.erase(id);
  stopUpload(id);
  if (!inFlight_.erase(id)) return;
  {
    std::lock_guard lock(mutex_);
    aborted_.push_back(id);
  }
  curl_.multi_wakeup(multi_);
}

void FetchClient::resume(int64_t id) {
  if (!paused_.erase(id)) return;
  {
    std::lock_guard lock(mutex_);
    resumed_.push_back(id);
  }
  curl_.multi_wakeup(multi_);
}

int FetchClient::pushUpload(int64_t id, std::string bytes) {
  auto upload = uploads_.find(id);
  if (upload == uploads_.end()) return -1;
  upload->second.waiting += bytes.size();
  ++upload->second.parts;
  {
    std::lock_guard lock(mutex_);
    uploadParts_.push_back({id, std::move(bytes), false});
  }
  curl_.multi_wakeup(multi_);
  if (upload->second.waiting < kUploadWindow && upload->second.parts < kUploadParts) return 1;
  upload->second.drainWanted = true;
  return 0;
}

void FetchClient::endUpload(int64_t id) {
  if (!uploads_.contains(id)) return;
  {
    std::lock_guard lock(mutex_);
    uploadParts_.push_back({id, std::string(), true});
  }
  curl_.multi_wakeup(multi_);
}

void FetchClient::stopUpload(int64_t id) {
  auto upload = uploads_.find(id);
  if (upload == uploads_.end()) return;
  bool wanted = upload->second.drainWanted;
  uploads_.erase(upload);
  if (wanted) uploadDrained_(id);
}

void FetchClient::reportUpload(int64_t id, size_t taken, size_t partsTaken, bool over) {
  events_.offerQuietly(
      [this, id, taken, partsTaken, over] {
        auto upload = uploads_.find(id);
        if (upload == uploads_.end()) return;
        if (over) return stopUpload(id);
        Upload& state = upload->second;
        state.waiting -= std::min(taken, state.waiting);
        state.parts -= std::min(partsTaken, state.parts);
        if (state.drainWanted && state.waiting <= kUploadWindow / 2 &&
            state.parts <= kUploadParts / 2) {
          state.drainWanted = false;
          uploadDrained_(id);
        }
      },
      [](bool) {});
}

void FetchClient::drop(std::vector<std::unique_ptr<Transfer>>::iterator transfer) {
  curl_.multi_remove_handle(multi_, (*transfer)->easy);
  curl_.easy_cleanup((*transfer)->easy);
  curl_.slist_free_all((*transfer)->headerLines);
  transfers_.erase(transfer);
}

void FetchClient::run() {
  for (;;) {
    std::deque<std::pair<int64_t, FetchRequest>> submitted;
    std::vector<int64_t> aborted;
    std::vector<int64_t> resumed;
    std::vector<UploadPart> uploadParts;
    {
      std::lock_guard lock(mutex_);
      if (stopping_) break;
      submitted.swap(submitted_);
      aborted.swap(aborted_);
      resumed.swap(resumed_);
      uploadParts.swap(uploadParts_);
    }
    for (auto& [id, request] : submitted) {
      begin(std::make_unique<Transfer>(*this, id, std::move(request)));
    }
    auto find = [this](int64_t id) {
      return std::find_if(transfers_.begin(), transfers_.end(),
                          [id](const auto& transfer) { return transfer->id == id; });
    };
    for (int64_t id : aborted) {
      // Removing the handle closes a connection whose body is half read.
      if (auto it = find(id); it != transfers_.end()) drop(it);
    }
    for (int64_t id : resumed) {
      auto it = find(id);
      if (it == transfers_.end()) continue;
      Transfer& transfer = **it;
      transfer.handedOver = 0;
      transfer.pauseReported = false;
      if (transfer.paused) {
        transfer.paused = false;
        curl_.easy_pause(transfer.easy, transfer.pauseMask());
      }
    }
    for (UploadPart& part : uploadParts) {
      auto it = find(part.id);
      // Parts of a body that is no longer sent (a redirect dropped it) go nowhere.
      if (it == transfers_.end() || !(*it)->request.streamedBody) continue;
      Transfer& transfer = **it;
      if (part.end) {
        transfer.uploadEnded = true;
      } else {
        transfer.upload.push_back(std::move(part.bytes));
      }
      if (transfer.sendPaused) {
        transfer.sendPaused = false;
        curl_.easy_pause(transfer.easy, transfer.pauseMask());
      }
    }
    int running = 0;
    curl_.multi_perform(multi_, &running);
    int left = 0;
    while (CURLMsg* message = curl_.multi_info_read(multi_, &left)) {
      if (message->msg != CURLMSG_DONE) continue;
      CURL* easy = message->easy_handle;
      CURLcode code = message->data.result;
      Transfer* transfer = nullptr;
      curl_.easy_getinfo(easy, CURLINFO_PRIVATE, &transfer);
      finish(transfer, code);
    }
    for (auto& transfer : transfers_) {
      if (transfer->uploadTaken > 0 || transfer->uploadPartsTaken > 0) {
        reportUpload(transfer->id, transfer->uploadTaken, transfer->uploadPartsTaken, false);
        transfer->uploadTaken = 0;
        transfer->uploadPartsTaken = 0;
      }
      if (transfer->streaming &&
          (transfer->pending.size() > 0 || (transfer->paused && !transfer->pauseReported))) {
        flush(*transfer, false, "");
      }
    }
    // The responses of this round were offered quietly: one wake-up for all.
    events_.wake();
    curl_.multi_poll(multi_, nullptr, 0, kPollMilliseconds, nullptr);
  }
  while (!transfers_.empty()) drop(transfers_.end() - 1);
}

void FetchClient::begin(std::unique_ptr<Transfer> transfer) {
  CURL* easy = curl_.easy_init();
  if (!easy) {
    respond(transfer->id, networkError("cannot create a transfer"));
    return;
  }
  const FetchRequest& request = transfer->request;
  transfer->easy = easy;
  transfer->response = FetchResponse();
  transfer->streaming = false;
  transfer->response.url = request.url;
  transfer->response.redirected = transfer->redirects > 0;
  bool acceptEncoding = false;
  bool contentType = false;
  for (const auto& [name, value] : request.headers) {
    if (isFramingHeader(name)) continue;
    // "Name;" is how libcurl sends a header whose value is empty.
    std::string line = value.empty() ? name + ";" : name + ": " + value;
    transfer->headerLines = curl_.slist_append(transfer->headerLines, line.c_str());
    if (name == "accept-encoding") acceptEncoding = true;
    if (name == "content-type") contentType = true;
  }
  if (request.streamedBody) {
    transfer->headerLines = curl_.slist_append(transfer->headerLines, "Transfer-Encoding: chunked");
  }
  // No "Expect: 100-continue" round trip before a body, and no Content-Type
  // that the script did not set ("Name:" removes a header libcurl would add).
  transfer->headerLines = curl_.slist_append(transfer->headerLines, "Expect:");
  if (!contentType)
    transfer->headerLines = curl_.slist_append(transfer->headerLines, "Content-Type:");
  curl_.easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());
  curl_.easy_setopt(easy, CURLOPT_URL, request.url.c_str());
  curl_.easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_.easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_.easy_setopt(easy, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
  curl_.easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl_.easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->message);
  curl_.easy_setopt(easy, CURLOPT_HEADERFUNCTION, Transfer::onHeader);
  curl_.easy_setopt(easy, CURLOPT_HEADERDATA, transfer.get());
  curl_.easy_setopt(easy, CURLOPT_WRITEFUNCTION, Transfer::onBody);
  curl_.easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
  curl_.easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headerLines);
  // Compressed bodies arrive decoded unless the script asked for an encoding itself.
  if (!acceptEncoding) curl_.easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
  if (!caFile_.empty()) curl_.easy_setopt(easy, CURLOPT_CAINFO, caFile_.c_str());
  if (!caPath_.empty()) curl_.easy_setopt(easy, CURLOPT_CAPATH, caPath_.c_str());
  // A body announced as too large is refused before it arrives.
  curl_.easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kResponseBodyLimit));
  if (request.method == "HEAD") {
    curl_.easy_setopt(easy, CURLOPT_NOBODY, 1L);
  } else if (request.streamedBody) {
    curl_.easy_setopt(easy, CURLOPT_POST, 1L);
    curl_.easy_setopt(easy, CURLOPT_READFUNCTION, Transfer::onRead);
    curl_.easy_setopt(easy, CURLOPT_READDATA, transfer.get());
    if (request.method != "POST") {
      curl_.easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
  } else if (request.body) {
    curl_.easy_setopt(easy, CURLOPT_POSTFIELDS, request.body->data());
    curl_.easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                      static_cast<curl_off_t>(request.body->size()));
    if (request.method != "POST") {
      curl_.easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
  } else if (request.method != "GET") {
    curl_.easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }
  curl_.multi_add_handle(multi_, easy);
  transfers_.push_back(std::move(transfer));
}

void FetchClient::finish(Transfer* transfer, int code) {
  auto owned = std::find_if(transfers_.begin(), transfers_.end(),
                            [transfer](const auto& item) { return item.get() == transfer; });
  std::unique_ptr<Transfer> done = std::move(*owned);
  transfers_.erase(owned);
  curl_.multi_remove_handle(multi_, done->easy);
  long status = 0;
  curl_.easy_getinfo(done->easy, CURLINFO_RESPONSE_CODE, &status);
  char* location = nullptr;
  if (code == CURLE_OK && isRedirect(status)) {
    curl_.easy_getinfo(done->easy, CURLINFO_REDIRECT_URL, &location);
  }
  std::string next = location ? location : "";
  std::string failure;
  if (done->stopped) {
    failure = done->stopped;
  } else if (code == CURLE_FILESIZE_EXCEEDED) {
    failure = kBodyTooLarge;
  } else if (code == CURLE_OUT_OF_MEMORY) {
    failure = kOutOfMemory;
  } else if (code != CURLE_OK) {
    failure = done->message[0] ? done->message : curl_.easy_strerror(static_cast<CURLcode>(code));
  }
  curl_.easy_cleanup(done->easy);
  curl_.slist_free_all(done->headerLines);
  done->easy = nullptr;
  done->headerLines = nullptr;
  // A streamed body is sent once: whatever follows wants no more of it.
  if (done->request.streamedBody) reportUpload(done->id, 0, 0, true);

  if (done->streaming) return flush(*done, true, failure);
  if (!failure.empty()) return respond(done->id, networkError(failure));
  done->response.status = status;
  FetchRequest& request = done->request;
  if (next.empty() || request.redirect == "manual") {
    respond(done->id, std::move(done->response));
    return flush(*done, true, "");
  }
  if (request.redirect == "error") {
    return respond(done->id, networkError("unexpected redirect"));
  }
  bool toGet = ((status == 301 || status == 302) && request.method == "POST") ||
               (status == 303 && request.method != "GET" && request.method != "HEAD");
  // A stream cannot be sent twice; only a 303 lets the request go on without
  // it (301 and 302 turn a POST into a GET too, yet fail as the body is gone).
  if (request.streamedBody && status != 303) {
    return respond(done->id, networkError("redirect of a request whose body was a stream"));
  }
  if (++done->redirects > kMaxRedirects) {
    return respond(done->id, networkError("too many redirects"));
  }
  if (!isHttpScheme(next)) {
    return respond(done->id, networkError("redirect to a URL that is not HTTP(S)"));
  }
  // As a script may not fetch such a URL, a redirect may not lead to one.
  if (hasCredentials(next)) {
    return respond(done->id, networkError("redirect to a URL with credentials"));
  }
  auto dropped = [&](const auto& header) {
    return (toGet && isBodyHeader(header.first)) ||
           (header.first == "authorization" && !sameOrigin(request.url, next));
  };
  std::erase_if(request.headers, dropped);
  if (toGet) {
    request.method = "GET";
    request.body.reset();
    request.streamedBody = false;
  }
  request.url = next;
  begin(std::move(done));
}

// Hands the pending bytes over; a paused transfer says so once.
void FetchClient::flush(Transfer& transfer, bool end, std::string error) {
  BodyPart part;
  part.bytes = std::move(transfer.pending);
  transfer.pending = ByteBuffer();
  transfer.handedOver += part.bytes.size();
  part.paused = transfer.paused && !end;
  transfer.pauseReported = part.paused;
  part.end = end;
  part.error = std::move(error);
  respondBody(transfer.id, std::move(part));
}

void FetchClient::respond(int64_t id, FetchResponse response) {
  // Shared, as a step must be copyable.
  events_.offerQuietly(
      [this, id, response = std::make_shared<FetchResponse>(std::move(response))] {
        if (!inFlight_.contains(id)) return;
        if (!response->error.empty()) {
          inFlight_.erase(id);
          stopUpload(id);
        }
        deliver_(id, std::move(*response));
      },
      [](bool) {});
}

void FetchClient::respondBody(int64_t id, BodyPart part) {
  // Shared, as a step must be copyable; the bytes are never copied.
  events_.offerQuietly(
      [this, id, part = std::make_shared<BodyPart>(std::move(part))] {
        if (!inFlight_.contains(id)) return;
        if (part->end) {
          inFlight_.erase(id);
          paused_.erase(id);
          stopUpload(id);
        } else if (part->paused) {
          paused_.insert(id);
        }
        deliverBody_(id, std::move(*part));
      },
      [](bool) {});
}

}  // namespace qv::web
