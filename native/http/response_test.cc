/*
 * Compares the bytes of a reply on the wire with two references: Beast's own serializer for what
 * renderHead puts around a body, and the full message path for the short cut that skips building a
 * message. Two helpers turn a response into one string each way, so a single differing byte fails
 * the test. The other tests pin down the rules on length, chunking and HEAD by reading the
 * message's fields or the end of its text.
 */
#include "http/response.h"

#include <gtest/gtest.h>

#include <boost/beast/http/write.hpp>
#include <memory>
#include <sstream>

#include "http/body_pipe.h"

namespace qv {
namespace {

std::string beastBytes(const HttpResponse& response) {
  std::ostringstream out;
  out << response;
  return out.str();
}

std::string rendered(const HttpResponse& response) {
  // renderHead must replace what the string holds; had it appended, the text would begin with
  // these words instead of the status line and the comparison would fail.
  std::string out = "left over";
  std::string_view tail = renderHead(response, out);
  return out + response.body() + std::string(tail);
}

TEST(RenderResponse, MatchesTheMessageSerializer) {
  ReplyContext http11;
  ReplyContext http10{10, false, true};
  ReplyContext head{11, true, true};
  ReplyContext closing{11, false, false};
  auto reply = [](int64_t status, std::map<std::string, std::string> headers, std::string body) {
    return WebResponse{status, std::move(headers), std::move(body), std::nullopt, nullptr};
  };
  std::string large(5000, 'x');
  HttpResponse cases[] = {
      scriptResponse(reply(200, {{"content-type", "application/json"}}, R"({"a":1})"), http11),
      scriptResponse(reply(200, {{"Content-Length", "2"}}, "ok"), http11),
      scriptResponse(reply(200, {}, large), http11),
      scriptResponse(reply(299, {{"x-a", "1"}, {"X-B", "2"}}, "odd status"), http11),
      scriptResponse(reply(200, {}, "old"), http10),
      scriptResponse(reply(200, {}, "no body"), head),
      scriptResponse(reply(204, {{"Content-Length", "3"}}, "abc"), http11),
      scriptResponse(reply(200, {}, "bye"), closing),
      plainResponse(404, "Not Found", http11),
      plainResponse(503, "Service unavailable", http10),
      plainResponse(400, "Bad Request", head),
  };
  for (const HttpResponse& response : cases) {
    EXPECT_EQ(rendered(response), beastBytes(response));
  }
}

// The body "hello world" has 11 bytes, so 11 is sent whether the script said 2, -1, 999 or a text
// that is no number; 204 and 304 send no length at all.
TEST(ScriptResponse, TheLengthIsTheBodysOwnWhateverTheScriptSays) {
  struct Case {
    int64_t status;
    std::string length;  // the script's Content-Length
    ReplyContext context;
    const char* sent;  // the Content-Length sent, or nullptr for none
    bool keepAlive;
  } cases[] = {
      {200, "2", {}, "11", true},
      {200, "-1", {}, "11", true},
      {200, "11", {}, "11", true},
      {200, "1, 1", {10, false, true}, "11", true},
      {200, "999", {11, true, true}, "11", true},  // HEAD: the length of the body not sent
      {204, "11", {}, nullptr, true},
      {304, "x", {}, nullptr, true},
  };
  for (const Case& c : cases) {
    HttpResponse response = scriptResponse(
        WebResponse{c.status, {{"content-length", c.length}}, "hello world", std::nullopt, nullptr},
        c.context);
    auto field = response.find(boost::beast::http::field::content_length);
    if (c.sent) {
      // ASSERT leaves the test here, as the next line would otherwise read through the end
      // iterator.
      ASSERT_NE(field, response.end()) << c.length;
      EXPECT_EQ(field->value(), c.sent) << c.length;
      EXPECT_EQ(response.count(boost::beast::http::field::content_length), 1u);
    } else {
      EXPECT_EQ(field, response.end()) << c.status;
    }
    EXPECT_FALSE(response.chunked());
    // A known length marks where the body ends, so the HTTP/1.0 case stays open too, unlike a 1.0
    // reply without a length.
    EXPECT_EQ(response.keep_alive(), c.keepAlive) << c.length;
    EXPECT_EQ(response.body(), c.context.head || !c.sent ? "" : "hello world") << c.length;
  }
}

// A chunk of size zero ends a chunked body, so an empty body must get no size line of its own: the
// client would take what follows for the next reply.
TEST(RenderResponse, EmptyChunkedBodyIsTheLastChunkAlone) {
  HttpResponse response =
      scriptResponse(WebResponse{200, {}, "", std::nullopt, nullptr}, ReplyContext{});
  ASSERT_TRUE(response.chunked());
  std::string out = rendered(response);
  std::string_view text = out;
  EXPECT_TRUE(text.ends_with("Transfer-Encoding: chunked\r\n\r\n0\r\n\r\n")) << out;
  // The first match is already the one in the last five characters, so the terminator stands there
  // once.
  EXPECT_EQ(text.find("0\r\n\r\n"), text.size() - 5) << out;
}

TEST(RenderResponse, TheReplyToHeadOfAStreamAnnouncesItsChunksAndSendsNone) {
  WebResponse reply{200,
                    {},
                    "",
                    std::vector<std::pair<std::string, std::string>>{},
                    std::make_shared<BodyPipe>()};
  HttpResponse response = webResponse(std::move(reply), ReplyContext{11, true, true});
  ASSERT_TRUE(response.chunked());
  std::string out;
  // With toHead the head stops at its blank line: no size line in out and no terminator returned,
  // since a client reads no body after HEAD.
  EXPECT_EQ(renderHead(response, out, true), "");
  EXPECT_TRUE(std::string_view(out).ends_with("Transfer-Encoding: chunked\r\n\r\n")) << out;
}

TEST(RenderResponse, SimpleRepliesAreRenderedAsTheirMessages) {
  auto reply = [](int64_t status, std::map<std::string, std::string> headers, std::string body) {
    return WebResponse{status, std::move(headers), std::move(body), std::nullopt, nullptr};
  };
  ReplyContext http11;
  ReplyContext closing{11, false, false};
  std::string large(5000, 'x');
  std::pair<WebResponse, ReplyContext> cases[] = {
      {reply(200, {{"Content-Type", "application/json"}}, R"({"message":"Hello"})"), http11},
      {reply(200, {{"content-type", "text/x-mine"}, {"x-custom-HEADER", "v"}}, "b"), http11},
      {reply(201, {{"x-b", "2"}, {"X-A", "1"}, {"with space", "s"}, {"", "e"}}, "order"), http11},
      {reply(200, {{"transfer-encoding", "gzip"}, {"date", "then"}}, "<html>hi</html>"), http11},
      {reply(299, {{"x-empty", ""}, {"x-spaces", " \t a b \t "}, {"x-blank", "  "}}, ""), http11},
      {reply(200, {{"x-breaks", "a\r\nb\0c"}}, large), http11},
      {reply(404, {}, "gone"), closing},
  };
  for (const auto& [simple, context] : cases) {
    std::string head = "left over";
    std::optional<std::string_view> tail = renderSimpleReply(simple, context, head);
    ASSERT_TRUE(tail) << simple.body;
    EXPECT_EQ(head + simple.body + std::string(*tail), rendered(scriptResponse(simple, context)));
  }

  // Each entry breaks one condition of the simple path: a Connection or Content-Length header, x-a
  // beside X-A, a value of 70000 bytes, a status without a body, HTTP/1.0, HEAD. The head is not
  // compared, being unspecified then.
  std::pair<WebResponse, ReplyContext> others[] = {
      {reply(200, {{"connection", "close"}}, "x"), http11},
      {reply(200, {{"Content-Length", "1"}}, "x"), http11},
      {reply(200, {{"x-a", "1"}, {"X-A", "2"}}, "x"), http11},
      {reply(200, {{"x-long", std::string(70000, 'v')}}, "x"), http11},
      {reply(204, {}, ""), http11},
      {reply(304, {}, ""), http11},
      {reply(200, {}, "x"), ReplyContext{10, false, true}},
      {reply(200, {}, "x"), ReplyContext{11, true, true}},
  };
  for (const auto& [other, context] : others) {
    std::string head;
    EXPECT_FALSE(renderSimpleReply(other, context, head)) << other.status;
  }
}

}  // namespace
}  // namespace qv
