/*
 * Fills a table of libcurl function pointers by symbol name, initialises libcurl through that
 * table, and hands out one shared copy of it.
 */
#include "platform/curl_api.h"

#include "platform/dynamic_library.h"

namespace qv {

namespace {

// The braced list is built in full before the loop starts, so each symbol is looked up even after
// a failure, and the first error in list order is returned. A function added to CurlApi needs its
// own entry here, or its pointer is not set.
MaybeError fill(const DynamicLibrary& lib, CurlApi& api) {
  for (MaybeError err : {lib.resolve("curl_global_init", api.global_init),
                         lib.resolve("curl_easy_init", api.easy_init),
                         lib.resolve("curl_easy_cleanup", api.easy_cleanup),
                         lib.resolve("curl_easy_setopt", api.easy_setopt),
                         lib.resolve("curl_easy_getinfo", api.easy_getinfo),
                         lib.resolve("curl_easy_perform", api.easy_perform),
                         lib.resolve("curl_easy_strerror", api.easy_strerror),
                         lib.resolve("curl_easy_pause", api.easy_pause),
                         lib.resolve("curl_url", api.url),
                         lib.resolve("curl_url_cleanup", api.url_cleanup),
                         lib.resolve("curl_url_set", api.url_set),
                         lib.resolve("curl_url_get", api.url_get),
                         lib.resolve("curl_free", api.free),
                         lib.resolve("curl_slist_append", api.slist_append),
                         lib.resolve("curl_slist_free_all", api.slist_free_all),
                         lib.resolve("curl_multi_init", api.multi_init),
                         lib.resolve("curl_multi_cleanup", api.multi_cleanup),
                         lib.resolve("curl_multi_add_handle", api.multi_add_handle),
                         lib.resolve("curl_multi_remove_handle", api.multi_remove_handle),
                         lib.resolve("curl_multi_perform", api.multi_perform),
                         lib.resolve("curl_multi_poll", api.multi_poll),
                         lib.resolve("curl_multi_wakeup", api.multi_wakeup),
                         lib.resolve("curl_multi_info_read", api.multi_info_read)}) {
    if (err) return err;
  }
  // This must follow the loop, since global_init and easy_strerror are themselves pointers that
  // the list has just resolved. A failure here is reported like a missing symbol.
  if (CURLcode rc = api.global_init(CURL_GLOBAL_DEFAULT); rc != CURLE_OK) {
    return Error(std::string("initialise libcurl: ") + api.easy_strerror(rc));
  }
  return std::nullopt;
}

}  // namespace

Result<const CurlApi*> curlApi() {
  // A function-local static is constructed once, even when several threads make the first call
  // together, so callers share one loaded object.
  static const LoadedApi<CurlApi> loaded(QV_LIBCURL_SONAME, fill);
  return loaded.get();
}

}  // namespace qv
