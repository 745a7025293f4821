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

void append(std::string& out, boost::beast::string_view text) {
  out.append(text.data(), text.size());
}

bool bodyAllowed(unsigned status) { return status != 204 && status != 304; }

// Header values must not break the reply's framing: line breaks and NUL
// become spaces.
std::string headerValue(std::string_view text) {
  std::string value(text);
  for (char& c : value) {
    if (c == '\r' || c == '\n' || c == '\0') c = ' ';
  }
  return value;
}

struct ReplyField {
  std::string name;
  std::string value;
};

// The fields of a script's reply in the order they are set, before framing:
// the script's own with valid names in canonical form and Transfer-Encoding
// left out (framing is the server's business), then a Date and a sniffed
// Content-Type where the script named none.
std::vector<ReplyField> replyFields(const WebResponse& reply) {
  std::vector<ReplyField> fields;
  fields.reserve(reply.headers.size() + 2);
  bool hasDate = false, hasType = false;
  for (const auto& [name, value] : reply.headers) {
    if (!isHeaderName(name)) continue;
    std::string canonical = canonicalHeaderName(name);
    if (canonical == "Transfer-Encoding") continue;
    hasDate = hasDate || canonical == "Date";
    hasType = hasType || canonical == "Content-Type";
    fields.push_back({std::move(canonical), headerValue(value)});
  }
  if (!hasDate) fields.push_back({"Date", httpDate()});
  if (!hasType && bodyAllowed(static_cast<unsigned>(reply.status)) && !reply.body.empty()) {
    fields.push_back({"Content-Type", std::string(sniffContentType(reply.body))});
  }
  return fields;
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
  for (ReplyField& field : replyFields(reply)) response.set(field.name, std::move(field.value));
  bool allowed = bodyAllowed(status);
  bool keepAlive = request.keepAlive;
  auto connection = response.find(http::field::connection);
  if (connection != response.end() && http::token_list(connection->value()).exists("close")) {
    keepAlive = false;
  }
  bool hasLength = response.find(http::field::content_length) != response.end();
  if (!allowed) {
    response.erase(http::field::content_length);
  } else if (hasLength) {
    // The script asked for a length; its value is the body's own, as any
    // other would leave the client out of step with the connection.
    response.content_length(reply.body.size());
    if (!request.head) response.body() = std::move(reply.body);
  } else if (!request.head) {
    response.body() = std::move(reply.body);
    if (request.version >= 11) {
      response.chunked(true);
    } else {
      keepAlive = false;  // the body ends where the connection does
    }
  }
  response.keep_alive(keepAlive);
  return response;
}

HttpResponse webResponse(WebResponse reply, const ReplyContext& request) {
  HttpResponse response;
  response.version(request.version);
  auto status = static_cast<unsigned>(reply.status);
  setStatus(response, status);
  bool hasDate = false;
  bool keepAlive = request.keepAlive;
  for (auto& [name, value] : *reply.fields) {
    if (!isHeaderName(name)) continue;
    http::field known = http::string_to_field(name);
    if (known == http::field::content_length || known == http::field::transfer_encoding) continue;
    if (known == http::field::connection) {
      if (http::token_list(value).exists("close")) keepAlive = false;
      continue;
    }
    hasDate = hasDate || known == http::field::date;
    response.insert(name, headerValue(value));
  }
  if (!hasDate) response.set(http::field::date, httpDate());
  if (bodyAllowed(status) && reply.stream) {
    if (request.version >= 11) {
      response.set(http::field::transfer_encoding, "chunked");
    } else {
      keepAlive = false;
    }
  } else if (bodyAllowed(status)) {
    response.content_length(reply.body.size());
    if (!request.head) response.body() = std::move(reply.body);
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
  // The fields in the order scriptResponse sets them; a name given twice
  // would leave only its last value there.
  std::vector<ReplyField> fields = replyFields(reply);
  for (auto field = fields.begin(); field != fields.end(); ++field) {
    if (field->name == "Connection" || field->name == "Content-Length" ||
        field->name.size() > kHeaderFieldLimit || field->value.size() > kHeaderFieldLimit ||
        std::any_of(fields.begin(), field,
                    [&](const ReplyField& earlier) { return earlier.name == field->name; })) {
      return std::nullopt;
    }
    head += field->name;
    head += ": ";
    // As the message would keep it: without spaces and tabs at either end.
    size_t first = field->value.find_first_not_of(" \t");
    if (first != std::string::npos) {
      head.append(field->value, first, field->value.find_last_not_of(" \t") - first + 1);
    }
    head += "\r\n";
  }
  head += "Transfer-Encoding: chunked\r\n";
  if (!request.keepAlive) head += "Connection: close\r\n";
  head += "\r\n";
  return chunkFraming(reply.body, head);
}

std::string_view renderHead(const HttpResponse& response, std::string& out, bool toHead) {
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
  if (toHead || !response.chunked()) return {};
  return chunkFraming(response.body(), out);
}

}  // namespace qv
