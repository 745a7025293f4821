#include "http/response.h"

#include <gtest/gtest.h>

#include <boost/beast/http/write.hpp>
#include <sstream>

namespace qv {
namespace {

std::string beastBytes(const HttpResponse& response) {
  std::ostringstream out;
  out << response;
  return out.str();
}

std::string rendered(const HttpResponse& response) {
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
    return WebResponse{status, std::move(headers), std::move(body)};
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

TEST(RenderResponse, EmptyChunkedBodyIsTheLastChunkAlone) {
  HttpResponse response = scriptResponse(WebResponse{200, {}, ""}, ReplyContext{});
  ASSERT_TRUE(response.chunked());
  std::string out = rendered(response);
  std::string_view text = out;
  EXPECT_TRUE(text.ends_with("Transfer-Encoding: chunked\r\n\r\n0\r\n\r\n")) << out;
  EXPECT_EQ(text.find("0\r\n\r\n"), text.size() - 5) << out;
}

}  // namespace
}  // namespace qv
