/*
 * Pins where an extension starts and which extensions count as source files.
 */
#include "base/source_files.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(SourceFiles, ExtensionStartsAtTheLastDotAfterTheLastSeparator) {
  struct Case {
    const char* path;
    const char* extension;
  };
  // A leading dot counts as well, so ".hidden" is all extension, and a final dot yields "." rather
  // than an empty result.
  for (const Case& c :
       {Case{"app.ts", ".ts"}, Case{"src/app.test.mts", ".mts"}, Case{"app.JS", ".JS"},
        Case{"script", ""}, Case{"my.dir/script", ""}, Case{"my.dir\\script", ""},
        Case{"a/.hidden", ".hidden"}, Case{"app.", "."}}) {
    EXPECT_EQ(extensionOf(c.path), c.extension) << c.path;
  }
}

TEST(SourceFiles, SourceExtensionsMatchInLowerCaseUnlessCaseIsIgnored) {
  EXPECT_TRUE(isSourceExtension(".tsx"));
  EXPECT_FALSE(isSourceExtension(".TS"));
  EXPECT_TRUE(isSourceExtension(".TS", true));
  // Even without case the whole extension must match, dot included, so "ts" fails.
  for (std::string_view extension : {"", ".", ".json", ".d", "ts"}) {
    EXPECT_FALSE(isSourceExtension(extension, true)) << extension;
  }
}

}  // namespace
}  // namespace qv
