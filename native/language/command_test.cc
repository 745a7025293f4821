/*
 * These tests cover how `qv fmt` and `qv check` pick and show their sources: which names count as
 * sources, how a path is shortened against a working directory, and how overlapping arguments
 * become one sorted list.
 */
#include "language/command.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "base/scratch_dir.h"

namespace qv {
namespace {

TEST(LanguageCommand, SourceExtensions) {
  for (const char* name : {"a.ts", "A.TS", "b.Tsx", "c.d.ts", "d.cjs", "e.MJS", "f.mts", "g.cts",
                           "h.jsx", "i.js", ".hidden.ts", "dir.x/j.ts"}) {
    EXPECT_TRUE(sourceFile(name)) << name;
  }
  // The extension belongs to the last path component under either separator, so "dir.ts/noext" is
  // no source, and "ts" alone has no dot.
  for (const char* name :
       {"a.json", "a.ts.bak", "noext", "dir.ts/noext", "dir.ts\\noext", "ts", ""}) {
    EXPECT_FALSE(sourceFile(name)) << name;
  }
}

TEST(LanguageCommand, DisplayPathIsRelativeToTheWorkingDirectory) {
  EXPECT_EQ(displayPath("/w/p", "/w/p/src/app.ts"), "src/app.ts");
  EXPECT_EQ(displayPath("/w/p", "/w/other/app.ts"), "../other/app.ts");
  EXPECT_EQ(displayPath("/", "/a.ts"), "a.ts");
}

TEST(LanguageCommand, FilesAreResolvedSortedAndUnique) {
  TestScratchDir scratch;
  std::string real;
  {
    // languageFiles returns resolved paths, so the expected ones are built from the resolved
    // scratch directory.
    std::unique_ptr<char, decltype(&std::free)> resolved(
        ::realpath(scratch.path().c_str(), nullptr), &std::free);
    real = resolved.get();
  }
  scratch.write("b.ts", "");
  scratch.write("a/z.ts", "");
  ASSERT_EQ(::symlink((real + "/b.ts").c_str(), (real + "/link.ts").c_str()), 0);
  // b.ts is reached three times, by the directory walk, through the link and directly, and must
  // come out once.
  auto files =
      languageFiles({scratch.path(), scratch.path() + "/link.ts", scratch.path() + "/b.ts"});
  ASSERT_TRUE(files) << files.error().text();
  EXPECT_EQ(*files, (std::vector<std::string>{real + "/a/z.ts", real + "/b.ts"}));
  EXPECT_TRUE(languageFiles({})->empty());
}

}  // namespace
}  // namespace qv
