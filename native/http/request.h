// The request object that the HTTP host hands a script, built as JSON text on
// the connection's thread.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv {

struct RequestTarget {
  std::string path;   // escaped form
  std::string query;  // raw, without "?"
};

// Splits a request target (origin form, absolute form or "*") into its escaped
// path and raw query. Nothing when the target is not a valid request URI.
std::optional<RequestTarget> parseRequestTarget(std::string_view target);

// Parses a raw query as form data: "&"-separated pairs, "+" as space,
// percent-escapes decoded, a name without "=" gets "". Pairs with a bad escape
// or a ";" are left out.
std::map<std::string, std::vector<std::string>> parseQuery(std::string_view query);

// Replaces every byte that is not part of valid UTF-8 with U+FFFD.

struct RequestFields {
  std::string method;
  RequestTarget target;
  std::vector<std::pair<std::string, std::string>> headers;  // in the order received
  std::string body;
};

// The request object as JSON text: members body, headers (lower-case names
// without "host" mapped to their values), method, path and query, every object
// with its names in ascending order.
std::string requestJson(RequestFields request);

}  // namespace qv
