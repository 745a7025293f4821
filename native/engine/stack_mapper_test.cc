#include "engine/stack_mapper.h"

#include <gtest/gtest.h>

#include "platform/system.h"

namespace qv {
namespace {

// {"version":3,"sources":["src/a.ts"],"mappings":"AAAA;AACA,IAAE"}: generated
// line 1 is line 1 of src/a.ts; line 2 is its line 2, from column 5 on column 3.
constexpr const char* kPayload =
    "eyJ2ZXJzaW9uIjozLCJzb3VyY2VzIjpbInNyYy9hLnRzIl0sIm1hcHBpbmdzIjoiQUFBQTtBQUNBLElBQUUifQ==";

TEST(StackMapperTest, RewritesTheProgramsPositionsInFrameLines) {
  std::string a = *platform::absolutePath("src/a.ts");
  const std::string bundle = "/w/app.ts";
  struct Case {
    std::string text, want;
  };
  const Case cases[] = {
      {"Error: x\n    at f (/w/app.ts:2:7)\n    at <anonymous> (/w/app.ts:1:1)\n",
       "Error: x\n    at f (" + a + ":2:3)\n    at <anonymous> (" + a + ":1:1)\n"},
      // The place of a syntax error has no function name.
      {"SyntaxError: y\n    at /w/app.ts:2:1", "SyntaxError: y\n    at " + a + ":2:1"},
      // Unmapped positions, other files and lines that are no frames stay.
      {"    at f (/w/app.ts:9:1)\n    at g (/w/other.ts:2:7)\n    at h (native)",
       "    at f (/w/app.ts:9:1)\n    at g (/w/other.ts:2:7)\n    at h (native)"},
      {"see /w/app.ts:2:7", "see /w/app.ts:2:7"},
      {"    at f (/w/app.ts:2:7x)", "    at f (/w/app.ts:2:7x)"},
      {"    at f (/w/app.ts.bak:2:7)", "    at f (/w/app.ts.bak:2:7)"},
      {"  fail t (/w/app.ts:2:7)", "  fail t (/w/app.ts:2:7)"},
      // A stack printed after other text starts in the middle of a line.
      {"  fail t Error: x     at f (/w/app.ts:2:7)", "  fail t Error: x     at f (" + a + ":2:3)"},
  };
  StackMapper mapper(kPayload);
  mapper.setProgramFile(bundle);
  for (const Case& c : cases) {
    std::string text = c.text;
    mapper.rewrite(text);
    EXPECT_EQ(text, c.want);
  }
  Error mapped = mapper.rewrite(Error("Error: x\n    at f (/w/app.ts:2:7)"));
  EXPECT_EQ(mapped.text(), "Error: x\n    at f (" + a + ":2:3)");
}

TEST(StackMapperTest, RewritesTheModulesItWasGivenEachByItsOwnMap) {
  std::string a = *platform::absolutePath("src/a.ts");
  StackMapper mapper("");
  mapper.setProgramFile("/w/app.ts");
  mapper.addModule("qv-chunk:/chunk-1.js", kPayload);
  mapper.addModule("qv-chunk:/chunk-2.js", "");
  std::string text =
      "Error: x\n    at f (qv-chunk:/chunk-1.js:2:7)\n    at g (qv-chunk:/chunk-2.js:2:7)\n"
      "    at h (/w/app.ts:2:7)";
  mapper.rewrite(text);
  EXPECT_EQ(text, "Error: x\n    at f (" + a +
                      ":2:3)\n    at g (qv-chunk:/chunk-2.js:2:7)\n    at h (/w/app.ts:2:7)");
}

TEST(StackMapperTest, WithoutAMapNothingChanges) {
  StackMapper mapper("");
  mapper.setProgramFile("/w/app.ts");
  std::string text = "    at f (/w/app.ts:2:7)";
  mapper.rewrite(text);
  EXPECT_EQ(text, "    at f (/w/app.ts:2:7)");
}

}  // namespace
}  // namespace qv
