// Absolute URLs as the URL parser of the HTTPS client reads them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qv {

struct ParsedUrl {
  // Lower-cased, e.g. "https".
  std::string scheme;
  // May be empty; without the port.
  std::string host;
  // Any user information before the host, even an empty one ("https://@host").
  bool hasUserInfo = false;
};

// The parts of an absolute URL, or nothing when it does not parse. A space is
// accepted in the path, query and fragment; a control character nowhere.
std::optional<ParsedUrl> parseUrl(const std::string& url);

// The URL as it is requested: each space, which parseUrl accepts only in the
// path, query and fragment, written as "%20".
std::string requestUrl(std::string_view url);

}  // namespace qv
