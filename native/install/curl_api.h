// The libcurl functions that downloads and URL parsing use, loaded on first use.
#pragma once

#include <curl/curl.h>

#include "base/error.h"

namespace qv {

struct CurlApi {
  decltype(&curl_global_init) global_init;
  decltype(&curl_easy_init) easy_init;
  decltype(&curl_easy_cleanup) easy_cleanup;
  decltype(&curl_easy_setopt) easy_setopt;
  decltype(&curl_easy_getinfo) easy_getinfo;
  decltype(&curl_easy_perform) easy_perform;
  decltype(&curl_easy_strerror) easy_strerror;
  decltype(&curl_url) url;
  decltype(&curl_url_cleanup) url_cleanup;
  decltype(&curl_url_set) url_set;
  decltype(&curl_url_get) url_get;
  decltype(&curl_free) free;
};

// libcurl, loaded and globally initialised once per process; the error says
// why it could not be loaded.
Result<const CurlApi*> curlApi();

}  // namespace qv
