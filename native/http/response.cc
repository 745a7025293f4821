#include "http/response.h"

#include <algorithm>
#include <charconv>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "http/mime_sniff.h"

namespace qv {

namespace http = boost::beast::http;

namespace {

// The current time in the form of HTTP dates, made once a second per thread.
const std::string& httpDate() {
  thread_local std::time_t cachedSecond = 0;
  thread_local std::string cachedText;
  std::time_t now = std::time(nullptr);
  if (now != cachedSecond) {
    std::tm parts;
    gmtime_r(&now, &parts);
    char text[64];
    std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &parts);
    cachedSecond = now;
    cachedText = text;
  }
  return cachedText;
}

// The reason phrase of a status, and whether it is the usual one.
std::pair<std::string, bool> reasonPhrase(unsigned status) {
  boost::beast::string_view usual = http::obsolete_reason(http::int_to_status(status));
  if (usual == "<unknown-status>") return {"status code " + std::to_string(status), false};
  return {std::string(usual.data(), usual.size()), true};
}

void setStatus(HttpResponse& response, unsigned status) {
  response.result(status);
  auto [reason, usual] = reasonPhrase(status);
  if (!usual) response.reason(reason);
}

// A message field's name or value holds this many bytes at most.
constexpr size_t kFieldLimit = 65533;

void append(std::string& out, boost::beast::string_view text) {
  out.append(text.data(), text.size());
}

bool bodyAllowed(unsigned status) { return status != 204 && status != 304; }

// Header values must not break the reply's framing: line breaks and NUL
// become spaces.
std::string headerValue(std::string value) {
  for (char& c : value) {
    if (c == '\r' || c == '\n' || c == '\0') c = ' ';
  }
  return value;
}

// A body sent as one chunk: appends its size line to head and returns what
// follows the body.
std::string_view chunkFraming(const std::string& body, std::string& head) {
  if (body.empty()) return "0\r\n\r\n";
  char size[16];
  auto end = std::to_chars(size, size + sizeof size, body.size(), 16).ptr;
  head.append(size, end);
  head += "\r\n";
  return "\r\n0\r\n\r\n";
}

}  // namespace

HttpResponse scriptResponse(WebResponse reply, const ReplyContext& request) {
  HttpResponse response;
  response.version(request.version);
  auto status = static_cast<unsigned>(reply.status);
  setStatus(response, status);
  for (auto& [name, value] : reply.headers) {
    // Invalid names are dropped; framing is the server's own business.
    if (!isHeaderName(name)) continue;
    std::string canonical = canonicalHeaderName(name);
    if (canonical == "Transfer-Encoding") continue;
    response.set(canonical, headerValue(std::move(value)));
  }
  if (response.find(http::field::date) == response.end()) {
    response.set(http::field::date, httpDate());
  }
  bool allowed = bodyAllowed(status);
  if (allowed && !reply.body.empty() &&
      response.find(http::field::content_type) == response.end()) {
    response.set(http::field::content_type, sniffContentType(reply.body));
  }
  bool keepAlive = request.keepAlive;
  auto connection = response.find(http::field::connection);
  if (connection != response.end() && http::token_list(connection->value()).exists("close")) {
    keepAlive = false;
  }
  bool hasLength = response.find(http::field::content_length) != response.end();
  if (!allowed) {
    response.erase(http::field::content_length);
  } else if (!request.head) {
    size_t length = reply.body.size();
    response.body() = std::move(reply.body);
    if (hasLength) {
      // A length that does not describe the body would leave the connection
      // out of step with the client.
      if (response[http::field::content_length] != std::to_string(length)) keepAlive = false;
    } else if (request.version >= 11) {
      response.chunked(true);
    } else {
      keepAlive = false;  // the body ends where the connection does
    }
  }
  response.keep_alive(keepAlive);
  return response;
}

HttpResponse plainResponse(unsigned status, std::string_view message, const ReplyContext& request) {
  HttpResponse response;
  response.version(request.version);
  setStatus(response, status);
  response.set(http::field::content_type, "text/plain; charset=utf-8");
  response.set("X-Content-Type-Options", "nosniff");
  response.set(http::field::date, httpDate());
  std::string body = std::string(message) + "\n";
  response.content_length(body.size());
  if (!request.head) response.body() = std::move(body);
  response.keep_alive(request.keepAlive);
  return response;
}

std::optional<std::string_view> renderSimpleReply(const WebResponse& reply,
                                                  const ReplyContext& request, std::string& head) {
  auto status = static_cast<unsigned>(reply.status);
  if (request.version != 11 || request.head || !bodyAllowed(status)) return std::nullopt;
  head.assign("HTTP/1.1 ");
  head += std::to_string(status);
  head += ' ';
  head += reasonPhrase(status).first;
  head += "\r\n";
  // The fields in the order scriptResponse sets them: the script's, in the
  // order of their names, then those the host adds.
  std::vector<std::string> names;
  bool hasDate = false, hasType = false;
  for (const auto& [name, value] : reply.headers) {
    if (!isHeaderName(name)) continue;
    std::string canonical = canonicalHeaderName(name);
    if (canonical == "Transfer-Encoding") continue;
    if (canonical == "Connection" || canonical == "Content-Length" ||
        canonical.size() > kFieldLimit || value.size() > kFieldLimit ||
        std::find(names.begin(), names.end(), canonical) != names.end()) {
      return std::nullopt;
    }
    hasDate = hasDate || canonical == "Date";
    hasType = hasType || canonical == "Content-Type";
    head += canonical;
    head += ": ";
    // As the message would keep it: without spaces and tabs at either end.
    std::string clean = headerValue(value);
    size_t first = clean.find_first_not_of(" \t");
    if (first != std::string::npos) {
      head.append(clean, first, clean.find_last_not_of(" \t") - first + 1);
    }
    head += "\r\n";
    names.push_back(std::move(canonical));
  }
  if (!hasDate) {
    head += "Date: ";
    head += httpDate();
    head += "\r\n";
  }
  if (!hasType && !reply.body.empty()) {
    head += "Content-Type: ";
    head += sniffContentType(reply.body);
    head += "\r\n";
  }
  head += "Transfer-Encoding: chunked\r\n";
  if (!request.keepAlive) head += "Connection: close\r\n";
  head += "\r\n";
  return chunkFraming(reply.body, head);
}

std::string_view renderHead(const HttpResponse& response, std::string& out) {
  out.assign(response.version() == 10 ? "HTTP/1.0 " : "HTTP/1.1 ");
  out += std::to_string(response.result_int());
  out += ' ';
  append(out, response.reason());
  out += "\r\n";
  for (const auto& field : response) {
    append(out, field.name_string());
    out += ": ";
    append(out, field.value());
    out += "\r\n";
  }
  out += "\r\n";
  if (!response.chunked()) return {};
  return chunkFraming(response.body(), out);
}

}  // namespace qv
