/*
 * Checks query parsing, the splitting of request targets and the grouping of a whole request for a
 * script. The first two use tables of inputs with their expected parts, and the last passes one
 * request through every step.
 */
#include "http/request.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using Query = std::map<std::string, std::vector<std::string>>;

// A bad pair is dropped alone and its neighbours stay: "bad=%zz" and "half=%4" go, "ok=1" remains.
// A ";" drops the whole "a=1;b=2".
TEST(ParseQuery, FormDataWithOmissions) {
  struct Case {
    std::string in;
    Query out;
  } cases[] = {
      {"", {}},
      {"a=1&a=2&b", {{"a", {"1", "2"}}, {"b", {""}}}},
      {"x=a+b%20c&&y=", {{"x", {"a b c"}}, {"y", {""}}}},
      {"bad=%zz&ok=1&half=%4", {{"ok", {"1"}}}},
      {"a=1;b=2&c=3", {{"c", {"3"}}}},
      {"=v&k=%3D", {{"", {"v"}}, {"k", {"="}}}},
  };
  for (const Case& c : cases) EXPECT_EQ(parseQuery(c.in), c.out) << c.in;
}

// Dot segments also stay as sent: "/./../" is not resolved.
TEST(ParseRequestTarget, KeepsTheClientsEscaping) {
  struct Case {
    std::string target, path, query;
  } cases[] = {
      {"/", "/", ""},
      {"/a%20b/./../c?x=1", "/a%20b/./../c", "x=1"},
      {"/hello/V%C3%A9lna", "/hello/V%C3%A9lna", ""},
      {"/%41", "/%41", ""},
      {"/caf\xc3\xa9", "/caf%C3%A9", ""},  // not a valid escaping: escaped anew
      {"/a%41\"b", "/aA%22b", ""},
      {"/q?", "/q", ""},
      {"http://example.com/p?a", "/p", "a"},
      {"*", "*", ""},
  };
  for (const Case& c : cases) {
    auto target = parseRequestTarget(c.target);
    ASSERT_TRUE(target) << c.target;
    EXPECT_EQ(target->path, c.path) << c.target;
    EXPECT_EQ(target->query, c.query) << c.target;
  }
  // The first two have broken escapes; the others neither start with "/" nor contain "://".
  for (std::string bad : {"/%zz", "/%4", "relative", ""})
    EXPECT_FALSE(parseRequestTarget(bad)) << bad;
}

TEST(ScriptRequest, LowerCaseHeadersWithoutHostGroupedInOrderAndValidUtf8) {
  RequestFields fields;
  fields.method = "POST";
  fields.target = *parseRequestTarget("/p?b=2&a=1&n%FF=%FE");
  // Two spellings of one name must end in one list, in order, and "a, b" must not be split at its
  // comma.
  fields.headers = {{"Host", "x"}, {"X-Two", "2"}, {"Accept", "a, b"}, {"x-two", "3"}};
  fields.body = "hi\xff";
  ScriptRequest request = scriptRequest(fields);
  EXPECT_EQ(request.body, "hi\xef\xbf\xbd");
  EXPECT_EQ(request.headers, (Query{{"accept", {"a, b"}}, {"x-two", {"2", "3"}}}));
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.path, "/p");
  EXPECT_EQ(request.query,
            (Query{{"a", {"1"}}, {"b", {"2"}}, {"n\xef\xbf\xbd", {"\xef\xbf\xbd"}}}));
}

}  // namespace
}  // namespace qv
