// The HTTPS client that downloads pinned modules.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "base/error.h"

namespace qv {

// The final response of one exchange. The body is read only for status 200.
struct DownloadResponse {
  long status = 0;
  // The code followed by the reason phrase, e.g. "404 Not Found".
  std::string statusText;
  // At most the body limit plus one byte, with any transfer compression removed.
  std::string body;
};

// One client serves every download of an install; get() is safe to call from
// several threads at once. Trust comes from the system store, or from
// SSL_CERT_FILE and SSL_CERT_DIR when they are set.
class DownloadClient {
 public:
  // Every exchange, with its redirects and body, must finish within timeLimit.
  explicit DownloadClient(std::chrono::milliseconds timeLimit);

  // Sends GET for url and follows up to 9 redirects to HTTPS URLs. Stops
  // reading the body once it holds more than bodyLimit bytes. A transport
  // failure, a refused redirect and the time limit are errors of the form
  // `GET "<url>": <reason>`.
  Result<DownloadResponse> get(const std::string& url, size_t bodyLimit) const;

 private:
  std::chrono::milliseconds timeLimit_;
  std::string caFile_;
  std::string caPath_;
};

}  // namespace qv
