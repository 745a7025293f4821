// Absolute URLs as the URL parser of the HTTPS client reads them.
#pragma once

#include <optional>
#include <string>

namespace qv {

struct ParsedUrl {
  // Lower-cased, e.g. "https".
  std::string scheme;
  // May be empty; without the port.
  std::string host;
  // Any user information before the host, even an empty one ("https://@host").
  bool hasUserInfo = false;
};

// The parts of an absolute URL, or nothing when it does not parse.
std::optional<ParsedUrl> parseUrl(const std::string& url);

}  // namespace qv
