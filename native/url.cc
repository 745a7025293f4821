/*
 * Splits a URL with libcurl's parser into a lower-case scheme, a host and whether it has user
 * info; a URL that curl rejects gives none.
 */
#include "url.h"

#include <curl/curl.h>

#include <memory>

namespace qv {

namespace {

struct UrlDeleter {
  void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};

struct CurlText {
  char* text = nullptr;
  ~CurlText() { curl_free(text); }
};

}  // namespace

std::optional<ParsedUrl> parseUrl(const std::string& url) {
  std::unique_ptr<CURLU, UrlDeleter> handle(curl_url());
  // With flags 0 curl guesses no scheme, so "example.com/x" is rejected.
  if (!handle || curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
    return std::nullopt;
  }
  CurlText scheme, host, user;
  if (curl_url_get(handle.get(), CURLUPART_SCHEME, &scheme.text, 0) != CURLUE_OK) {
    return std::nullopt;
  }
  ParsedUrl parsed;
  for (const char* c = scheme.text; *c; ++c) {
    parsed.scheme += (*c >= 'A' && *c <= 'Z') ? static_cast<char>(*c - 'A' + 'a') : *c;
  }
  if (curl_url_get(handle.get(), CURLUPART_HOST, &host.text, 0) == CURLUE_OK) {
    parsed.host = host.text;
  }
  // Any result but CURLUE_NO_USER counts as user info, even another error.
  parsed.hasUserInfo = curl_url_get(handle.get(), CURLUPART_USER, &user.text, 0) != CURLUE_NO_USER;
  return parsed;
}

}  // namespace qv
