/*
 * Checks, on literal strings alone, the substring scan that sends a source to the bundler and the
 * text of the generated test entry.
 */
#include "program/program.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(ProgramLoading, ModuleMarkersCountAnywhereInTheBytes) {
  for (const char* text : {"import x", "reexported", "required", "// a module", "__filename",
                           "__dirname", "'\\n'", "#!/usr/bin/env qv", "using x = y"}) {
    EXPECT_TRUE(hasModuleMarker(text)) << text;
  }
  // Near misses: "usingx" lacks the marker's trailing space, and a space splits "#!" and "import".
  for (const char* text : {"console.log(1 + 1);\n", "const usingx = 1;", "# ! /", "imp ort"}) {
    EXPECT_FALSE(hasModuleMarker(text)) << text;
  }
}

TEST(ProgramLoading, TestEntryImportsTheFileByAJsonEscapedRelativeSpecifier) {
  EXPECT_EQ(testEntrySource("/p/src/app.test.ts"),
            "import \"./app.test.ts\"; import { runTests } from 'qv:test'; await runTests();");
  // The name holds one quote and one backslash; the backslash stays in the base name, not taken as
  // a separator.
  EXPECT_EQ(testEntrySource("/p/we\"ird\\name.test.js"),
            "import \"./we\\\"ird\\\\name.test.js\"; import { runTests } from 'qv:test'; "
            "await runTests();");
}

}  // namespace
}  // namespace qv
