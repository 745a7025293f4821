#include "engine/source_map.h"

#include <gtest/gtest.h>

#include "platform/system.h"

namespace qv {
namespace {

// The map the bundler writes for lib/a.ts bundled in front of an entry, with
// the entry's source renamed to a module of another namespace:
// {"version":3,"sources":["lib/a.ts","qv:qv:test"],"mappings":";AAAO,SAAS,EAAE,GAAiB;
//  AACjC,QAAM,IAAI,MAAM,UAAU,CAAC;AAC7B;;;ACDA,IAAM,IAAY;AAClB,EAAE,CAAC;","names":[]}
constexpr const char* kPayload =
    "eyJ2ZXJzaW9uIjozLCJzb3VyY2VzIjpbImxpYi9hLnRzIiwicXY6cXY6dGVzdCJdLCJtYXBwaW5ncyI6IjtBQUFPLFNB"
    "QVMsRUFBRSxHQUFpQjtBQUNqQyxRQUFNLElBQUksTUFBTSxVQUFVLENBQUM7QUFDN0I7OztBQ0RBLElBQU0sSUFBWTtB"
    "QUNsQixFQUFFLENBQUM7IiwibmFtZXMiOltdfQ==";

std::string absolute(const std::string& path) { return *platform::absolutePath(path); }

TEST(SourceMapTest, LooksUpTheLastMappingAtOrBeforeTheColumn) {
  SourceMap map(kPayload);
  struct Case {
    int line, column;
    std::optional<SourcePosition> want;
  };
  std::string a = absolute("lib/a.ts");
  const Case cases[] = {
      {2, 1, SourcePosition{a, 1, 8}},          // the first mapping of a line
      {3, 29, SourcePosition{a, 2, 29}},        // exactly on a mapping
      {3, 27, SourcePosition{a, 2, 19}},        // between mappings: the one before
      {3, 80, SourcePosition{a, 2, 30}},        // past the last mapping of the line
      {7, 5, SourcePosition{"qv:test", 2, 7}},  // another namespace keeps its name
      {1, 1, std::nullopt},                     // a line without mappings
      {9, 1, std::nullopt},                     // the last, empty line
      {40, 1, std::nullopt},                    // past the end of the map
      {0, 1, std::nullopt},
      {2, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    std::optional<SourcePosition> got = map.lookup(c.line, c.column);
    ASSERT_EQ(got.has_value(), c.want.has_value()) << c.line << ":" << c.column;
    if (!got) continue;
    EXPECT_EQ(got->file, c.want->file) << c.line << ":" << c.column;
    EXPECT_EQ(got->line, c.want->line) << c.line << ":" << c.column;
    EXPECT_EQ(got->column, c.want->column) << c.line << ":" << c.column;
  }
}

TEST(SourceMapTest, ASegmentWithoutSourceMapsNothing) {
  // {"version":3,"sources":["x.ts"],"mappings":"AAAA,E"}: column 3 has no source.
  SourceMap map("eyJ2ZXJzaW9uIjozLCJzb3VyY2VzIjpbIngudHMiXSwibWFwcGluZ3MiOiJBQUFBLEUifQ==");
  ASSERT_TRUE(map.lookup(1, 2));
  EXPECT_EQ(map.lookup(1, 2)->column, 1);
  EXPECT_FALSE(map.lookup(1, 3));
}

TEST(SourceMapTest, AMapThatDoesNotDecodeMapsNothing) {
  // Not base64; base64 of "not json"; a mapping that names a missing source.
  for (const char* payload : {"!!!!", "bm90IGpzb24=",
                              // {"version":3,"sources":[],"mappings":"AAAA"}
                              "eyJ2ZXJzaW9uIjozLCJzb3VyY2VzIjpbXSwibWFwcGluZ3MiOiJBQUFBIn0="}) {
    SourceMap map(payload);
    EXPECT_FALSE(map.lookup(1, 1)) << payload;
  }
}

TEST(SourceMapTest, TakesTheInlineMapOffTheEnd) {
  struct Case {
    std::string code, wantCode, wantPayload;
  };
  const std::string comment = "//# sourceMappingURL=data:application/json;base64,";
  const Case cases[] = {
      {"a();\n" + comment + "e30=\n", "a();\n", "e30="},
      {"a();\n" + comment + "e30=", "a();\n", "e30="},
      {"a();\n", "a();\n", ""},
      // Only a comment of its own, on the last line, is the bundler's.
      {"a(); " + comment + "e30=\n", "a(); " + comment + "e30=\n", ""},
      {"a();\n" + comment + "e30=\nb();\n", "a();\n" + comment + "e30=\nb();\n", ""},
  };
  for (const Case& c : cases) {
    std::string code = c.code;
    EXPECT_EQ(takeInlineSourceMap(code), c.wantPayload) << c.code;
    EXPECT_EQ(code, c.wantCode);
  }
}

}  // namespace
}  // namespace qv
