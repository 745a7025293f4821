/*
 * Splits a URL with libcurl's URL parser, reached through the function table from curlApi, and
 * copies the parts into strings of its own. Small guards own the parser handle and the texts it
 * hands out, so every early return releases them. requestUrl works apart from the parser and
 * rewrites spaces only.
 */
#include "install/url.h"

#include <memory>

#include "base/text.h"
#include "platform/curl_api.h"

namespace qv {

namespace {

struct UrlDeleter {
  const CurlApi* curl;
  void operator()(CURLU* handle) const { curl->url_cleanup(handle); }
};

struct CurlText {
  const CurlApi* curl;
  char* text = nullptr;
  ~CurlText() { curl->free(text); }
};

}  // namespace

std::optional<ParsedUrl> parseUrl(const std::string& url) {
  // The parser takes a C string and would stop at a NUL.
  if (hasControlCharacter(url)) return std::nullopt;
  Result<const CurlApi*> api = curlApi();
  if (!api) return std::nullopt;
  const CurlApi* curl = *api;
  std::unique_ptr<CURLU, UrlDeleter> handle(curl->url(), UrlDeleter{curl});
  if (!handle ||
      curl->url_set(handle.get(), CURLUPART_URL, url.c_str(), CURLU_ALLOW_SPACE) != CURLUE_OK) {
    return std::nullopt;
  }
  CurlText scheme{curl}, host{curl}, user{curl};
  if (curl->url_get(handle.get(), CURLUPART_SCHEME, &scheme.text, 0) != CURLUE_OK) {
    return std::nullopt;
  }
  ParsedUrl parsed;
  for (const char* c = scheme.text; *c; ++c) {
    // Folds ASCII letters only, whatever the locale: "HTTPS" becomes "https".
    parsed.scheme += (*c >= 'A' && *c <= 'Z') ? static_cast<char>(*c - 'A' + 'a') : *c;
  }
  if (curl->url_get(handle.get(), CURLUPART_HOST, &host.text, 0) == CURLUE_OK) {
    parsed.host = host.text;
  }
  // Only CURLUE_NO_USER counts as absent, so any other outcome, a failure included, reports user
  // information as present.
  parsed.hasUserInfo = curl->url_get(handle.get(), CURLUPART_USER, &user.text, 0) != CURLUE_NO_USER;
  return parsed;
}

std::string requestUrl(std::string_view url) {
  std::string out;
  for (char c : url) {
    if (c == ' ')
      out += "%20";
    else
      out += c;
  }
  return out;
}

}  // namespace qv
