// The request that the HTTP host hands a script: parsed and grouped on the
// connection's thread, made into an engine object on the engine thread.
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
using TextGroups = std::map<std::string, std::vector<std::string>>;
TextGroups parseQuery(std::string_view query);

struct RequestFields {
  std::string method;
  RequestTarget target;
  std::vector<std::pair<std::string, std::string>> headers;  // in the order received
  std::string body;
};

// The members of the script's request object, every text valid UTF-8 (each
// invalid byte replaced by U+FFFD): headers maps lower-case names other than
// "host" to their values in the order received; query maps names to values.
struct ScriptRequest {
  std::string body;
  TextGroups headers;
  std::string method;
  std::string path;
  TextGroups query;
  // For a listener of web requests: the request as received, in place of the
  // members above, which stay empty.
  std::optional<RequestFields> received;
};

ScriptRequest scriptRequest(RequestFields request);

}  // namespace qv
