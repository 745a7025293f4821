/*
 * Checks the conversion of request fields for web scripts on hand-built requests, without a
 * server: how the URL is put together and serialised, which header lines survive, and when a
 * request counts as having a body.
 */
#include "http/web_request.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

// The query goes in without its question mark, which webRequestParts adds.
RequestFields fields(std::string method, std::string path, std::string query,
                     std::vector<std::pair<std::string, std::string>> headers,
                     std::string body = "") {
  return {
      std::move(method), {std::move(path), std::move(query)}, std::move(headers), std::move(body)};
}

TEST(WebRequestParts, TheUrlTakesTheHostHeadersAuthority) {
  struct Case {
    RequestFields request;
    std::string url;
    bool parsed;
  };
  // In the first case parsing lower-cases the host, drops port 80 as the default for http and
  // resolves /a/../b to /b. In the last, the space in the host makes parsing fail, so the joined
  // text comes back unchanged.
  const Case cases[] = {
      {fields("GET", "/a/../b", "x=1", {{"Host", "Example.TEST:80"}}), "http://example.test/b?x=1",
       true},
      {fields("GET", "/", "", {}), "http://127.0.0.1:8080/", true},
      {fields("GET", "/", "", {{"host", "a"}, {"HOST", "b:81"}}), "http://b:81/", true},
      {fields("GET", "http://other.test/p", "", {{"Host", "a"}}), "http://other.test/p", true},
      {fields("GET", "/", "", {{"Host", "bad host"}}), "http://bad host/", false},
  };
  for (const Case& c : cases) {
    WebRequestParts parts = webRequestParts(c.request, "127.0.0.1:8080");
    EXPECT_EQ(parts.url, c.url);
    EXPECT_EQ(parts.parsed, c.parsed) << c.url;
  }
}

TEST(WebRequestParts, HeaderNamesAreLowerCasedTokens) {
  // The space keeps "bad name" from being a token; the two x-a lines stay separate and in order.
  WebRequestParts parts = webRequestParts(
      fields("GET", "/", "", {{"X-A", "1"}, {"bad name", "2"}, {"x-a", "3"}}), "h:1");
  std::vector<std::pair<std::string, std::string>> expected = {{"x-a", "1"}, {"x-a", "3"}};
  EXPECT_EQ(parts.headers, expected);
}

TEST(WebRequestParts, ABodyNeedsBytesOrFramingAndAMethodThatAllowsOne) {
  EXPECT_FALSE(webRequestParts(fields("POST", "/", "", {}), "h:1").hasBody);
  // The header alone counts, even with a length of 0.
  EXPECT_TRUE(webRequestParts(fields("POST", "/", "", {{"Content-Length", "0"}}), "h:1").hasBody);
  EXPECT_TRUE(webRequestParts(fields("PUT", "/", "", {}, "x"), "h:1").hasBody);
  EXPECT_FALSE(
      webRequestParts(fields("GET", "/", "", {{"Content-Length", "1"}}, "x"), "h:1").hasBody);
  EXPECT_FALSE(webRequestParts(fields("HEAD", "/", "", {}, "x"), "h:1").hasBody);
}

}  // namespace
}  // namespace qv
