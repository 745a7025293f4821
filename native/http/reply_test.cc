/*
 * Checks the decoding of replies, the canonical form of header names and the guessing of a content
 * type from a body. Most tests walk a table of inputs and print the failing input, so a new case
 * is one more row.
 */
#include "http/reply.h"

#include <gtest/gtest.h>

#include "http/mime_sniff.h"

namespace qv {
namespace {

// Covers both ends of the status range, member names in mixed case, and a "status" nested in an
// ignored member, which must not replace the outer 200. The last row shows that a null body does
// not clear an earlier one.
TEST(DecodeReply, AcceptsRepliesInRange) {
  struct Case {
    std::string text;
    int64_t status;
    std::string body;
  } cases[] = {
      {R"({"status":200,"body":"ok"})", 200, "ok"},
      {R"({"Status":599})", 599, ""},
      {R"({"STATUS":201,"Body":"x","other":[1]})", 201, "x"},
      {R"({"status":204,"body":null,"headers":null})", 204, ""},
      {R"({"status":500,"status":302})", 302, ""},  // the later member wins
      {R"({"status":200,"other":{"a":[1,{"status":1}]},"body":"x","more":[[]]})", 200, "x"},
      {R"({"status":200,"body":"x","Body":null})", 200, "x"},
  };
  for (const Case& c : cases) {
    std::optional<WebResponse> reply = decodeReply(c.text);
    ASSERT_TRUE(reply) << c.text;
    EXPECT_EQ(reply->status, c.status) << c.text;
    EXPECT_EQ(reply->body, c.body) << c.text;
  }
}

// The rows fail at different stages. "null" and "{}" parse but leave the status at 0, which the
// range check refuses; 200.0 and 2e2 are refused as floats; the last row lacks its closing brace.
TEST(DecodeReply, RefusesWhatIsNotAReply) {
  for (std::string text :
       {"null", "undefined", "{}", "[]", "5", R"({"status":199})", R"({"status":600})",
        R"({"status":-1})", R"({"status":18446744073709551615})", R"({"status":200.0})",
        R"({"status":2e2})", R"({"status":"200"})", R"({"status":200,"body":5})",
        R"({"status":200,"headers":[]})", R"({"status":200,"headers":{"a":1}})",
        R"({"status":200)"}) {
    EXPECT_FALSE(decodeReply(text)) << text;
  }
}

// JSON.stringify escapes a lone surrogate; it decodes as U+FFFD, while
// pairs, other escapes and escaped backslashes stay as they are.
TEST(DecodeReply, ReadsLoneSurrogatesAsReplacementCharacters) {
  // The third piece holds a pair in reverse order, so each half is lone and gives its own U+FFFD.
  // The last escape has upper-case digits and ends the string, with no room for a second half
  // after it.
  auto reply =
      decodeReply(R"({"status":200,"headers":{"x":"\udc00"},)"
                  R"("body":"a\ud83d|\ud83d\ude00|\ude00\ud83d|\\ud83d|\ud83d\n|\uD800"})");
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->body, "a\uFFFD|\U0001F600|\uFFFD\uFFFD|\\ud83d|\uFFFD\n|\uFFFD");
  EXPECT_EQ(reply->headers["x"], "\uFFFD");
}

// Decoding leaves the case of names alone. "X-B" comes first in the expected map because
// upper-case letters sort before lower-case ones.
TEST(DecodeReply, KeepsHeaderNamesAsWritten) {
  auto reply = decodeReply(R"({"status":200,"headers":{"content-type":"a","X-B":null}})");
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->headers,
            (std::map<std::string, std::string>{{"X-B", ""}, {"content-type", "a"}}));
}

TEST(CanonicalHeaderName, UpperCasesWordStarts) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"content-type", "Content-Type"},
      {"X-CONTENT-type", "X-Content-Type"},
      {"etag", "Etag"},
      {"a--b", "A--B"},
      {"-x", "-X"},
      {"with space", "with space"},
      {"caf\xc3\xa9", "caf\xc3\xa9"},
      {"x_y", "X_y"},
  };
  for (const Case& c : cases) EXPECT_EQ(canonicalHeaderName(c.in), c.out) << c.in;
}

// Bodies built with an explicit length may hold NUL bytes, at which a plain literal would be cut:
// "a\0b" must count as 3 bytes to be seen as binary.
TEST(SniffContentType, CommonKinds) {
  struct Case {
    std::string body, type;
  } cases[] = {
      {"hello", "text/plain; charset=utf-8"},
      {"  <!doctype html><p>x", "text/html; charset=utf-8"},
      {"<html>", "text/html; charset=utf-8"},
      {"<htmlx>", "text/plain; charset=utf-8"},
      {"<p>hi", "text/html; charset=utf-8"},
      {"<!-- c -->", "text/html; charset=utf-8"},
      {"\n<?xml version=\"1.0\"?>", "text/xml; charset=utf-8"},
      {"%PDF-1.7", "application/pdf"},
      {"\x89PNG\r\n\x1a\n....", "image/png"},
      {"GIF89a...", "image/gif"},
      {"\xff\xd8\xff\xe0", "image/jpeg"},
      {std::string("RIFF\x10\0\0\0WEBPVP8 ", 16), "image/webp"},
      {std::string("PK\x03\x04", 4), "application/zip"},
      {std::string("\x1f\x8b\x08\0", 4), "application/x-gzip"},
      {std::string("a\0b", 3), "application/octet-stream"},
      {"{\"a\":1}", "text/plain; charset=utf-8"},
      {"\xef\xbb\xbfhi", "text/plain; charset=utf-8"},
  };
  for (const Case& c : cases) EXPECT_EQ(sniffContentType(c.body), c.type) << c.body;
}

}  // namespace
}  // namespace qv
