/*
 * Checks the JSON that goes to the service script and the decoding of what returns, both without
 * an engine. The last test then sends one request through the real compiler.
 */
#include "language/service.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(LanguageService, RequestWritesEveryKeyInOrder) {
  // Fields left out here must still appear in the JSON, with their defaults.
  LanguageRequest request{.Command = "check", .Cwd = "/w", .Lib = "/__qv_typescript__"};
  EXPECT_EQ(requestJson(request),
            R"({"command":"check","files":[],"project":"","cwd":"/w","lib":"/__qv_typescript__",)"
            R"("caseSensitive":true,"verify":false,"buildInfo":""})");
}

TEST(LanguageService, ResultKeysMatchWithoutRegardToCase) {
  auto result = decodeLanguageResult(
      R"({"ERROR":"e","Count":3,"edits":[{"Path":"/a.ts","BEFORE":"x","after":"y"},{"path":"/b.ts"}],)"
      R"("BuildInfo":"b"})");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->Error, "e");
  EXPECT_EQ(result->BuildInfo, "b");
  EXPECT_EQ(result->Count, 3);
  ASSERT_EQ(result->Edits.size(), 2u);
  EXPECT_EQ(result->Edits[0].Path, "/a.ts");
  EXPECT_EQ(result->Edits[0].Before, "x");
  EXPECT_EQ(result->Edits[0].After, "y");
  // The second edit has just a path, and its missing texts decode as empty strings.
  EXPECT_EQ(result->Edits[1].Path, "/b.ts");
  EXPECT_EQ(result->Edits[1].After, "");
  auto empty = decodeLanguageResult(R"({"error":""})");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->Count, 0);
  EXPECT_TRUE(empty->Edits.empty());
}

TEST(LanguageService, UndecodableResultsAreErrors) {
  // The first is not JSON, the second is no object, and the others hold a value of the wrong type.
  for (const char* text :
       {"undefined", "[]", R"({"count":"3"})", R"({"edits":[1]})", R"({"edits":[{"path":2}]})"}) {
    EXPECT_FALSE(decodeLanguageResult(text)) << text;
  }
}

TEST(LanguageService, FormatsWithTheEmbeddedCompiler) {
  LanguageRequest request{
      .Command = "fmt", .Files = {"/nowhere/a.ts"}, .Cwd = "/tmp", .Lib = "/__qv_typescript__"};
  auto result = runLanguageService(request);
  ASSERT_TRUE(result) << result.error().text();
  // The missing file is the compiler's finding, so the run itself succeeds and the message comes
  // back in Error.
  EXPECT_EQ(result->Error, "File disappeared: /nowhere/a.ts");
}

}  // namespace
}  // namespace qv
