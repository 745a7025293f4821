#include "install/download.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "base/text.h"
#include "install/url.h"
#include "platform/curl_api.h"

namespace qv {

namespace {

// The first request and at most 9 redirects.
constexpr int kMaxRequests = 10;
constexpr long kRedirectCodes[] = {301, 302, 303, 307, 308};
constexpr char kRedirectRefused[] = "invalid module download redirect";

struct EasyDeleter {
  const CurlApi* curl;
  void operator()(CURL* handle) const { curl->easy_cleanup(handle); }
};

// What one request of an exchange has received so far.
struct Transfer {
  size_t bodyLimit = 0;
  long status = 0;
  std::string statusText;
  bool headersDone = false;
  std::string body;
  // The body was cut short on purpose: not needed, or over the limit.
  bool stopped = false;
};

size_t onHeader(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  std::string_view line = trimSpace(std::string_view(data, size * count));
  if (line.starts_with("HTTP/")) {
    // A status line starts a response; an informational one is followed by another.
    size_t space = line.find(' ');
    transfer->statusText = space == line.npos ? "" : std::string(trimSpace(line.substr(space)));
    transfer->status = std::strtol(transfer->statusText.c_str(), nullptr, 10);
    transfer->headersDone = false;
  } else if (line.empty()) {
    transfer->headersDone = true;
  }
  return size * count;
}

size_t onBody(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  if (transfer->status != 200) {
    transfer->stopped = true;
    return CURL_WRITEFUNC_ERROR;
  }
  size_t room = transfer->bodyLimit + 1 - transfer->body.size();
  transfer->body.append(data, std::min(size * count, room));
  if (transfer->body.size() > transfer->bodyLimit) {
    transfer->stopped = true;
    return CURL_WRITEFUNC_ERROR;
  }
  return size * count;
}

bool isHttps(const char* url) {
  std::optional<ParsedUrl> parsed = parseUrl(url);
  return parsed && parsed->scheme == "https";
}

Error exchangeError(const std::string& url, std::string_view reason) {
  return Error("GET " + quote(url) + ": " + std::string(reason));
}

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

DownloadClient::DownloadClient(std::chrono::milliseconds timeLimit)
    : timeLimit_(timeLimit),
      caFile_(environment("SSL_CERT_FILE")),
      caPath_(environment("SSL_CERT_DIR")) {}

Result<DownloadResponse> DownloadClient::get(const std::string& url, size_t bodyLimit) const {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + timeLimit_;
  Result<const CurlApi*> api = curlApi();
  if (!api) return api.error();
  const CurlApi& lib = **api;
  std::unique_ptr<CURL, EasyDeleter> handle(lib.easy_init(), EasyDeleter{&lib});
  if (!handle) return exchangeError(url, "cannot create a transfer");
  CURL* curl = handle.get();
  char message[CURL_ERROR_SIZE];
  Transfer transfer;
  lib.easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  lib.easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
  lib.easy_setopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
  lib.easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
  lib.easy_setopt(curl, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  lib.easy_setopt(curl, CURLOPT_ERRORBUFFER, message);
  lib.easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeader);
  lib.easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
  lib.easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
  lib.easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  if (!caFile_.empty()) lib.easy_setopt(curl, CURLOPT_CAINFO, caFile_.c_str());
  if (!caPath_.empty()) lib.easy_setopt(curl, CURLOPT_CAPATH, caPath_.c_str());

  std::string current = requestUrl(url);
  for (int requests = 1;; ++requests) {
    auto remaining =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (remaining <= 0) {
      return exchangeError(current, "time limit of " + std::to_string(timeLimit_.count()) +
                                        " milliseconds exceeded");
    }
    transfer = Transfer();
    transfer.bodyLimit = bodyLimit;
    message[0] = '\0';
    lib.easy_setopt(curl, CURLOPT_URL, current.c_str());
    lib.easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(remaining));
    CURLcode rc = lib.easy_perform(curl);
    bool answered = transfer.headersDone && transfer.status != 200;
    if (rc != CURLE_OK && !transfer.stopped && !answered) {
      return exchangeError(current, message[0] ? message : lib.easy_strerror(rc));
    }
    char* location = nullptr;
    bool redirect = std::find(std::begin(kRedirectCodes), std::end(kRedirectCodes),
                              transfer.status) != std::end(kRedirectCodes);
    if (redirect && lib.easy_getinfo(curl, CURLINFO_REDIRECT_URL, &location) == CURLE_OK &&
        location) {
      if (requests >= kMaxRequests || !isHttps(location)) {
        return exchangeError(location, kRedirectRefused);
      }
      current = location;
      continue;
    }
    return DownloadResponse{transfer.status, std::move(transfer.statusText),
                            std::move(transfer.body)};
  }
}

}  // namespace qv
