/*
 * Compares the whole text that withModuleMeta returns with the expected one, for member
 * replacement, the added definitions and sources that it leaves alone.
 */
#include "node/module_meta.h"

#include <gtest/gtest.h>

namespace qv::node {
namespace {

TEST(ModuleMeta, ReplacesEachMemberWithTheFilesOwnValue) {
  struct Case {
    const char* source;
    const char* expected;
  };
  // The path passed for each case is "/p/a b.js", whose space tells the two forms apart: a%20b in
  // url, a plain space in filename.
  const Case cases[] = {
      {"f(import.meta.url)", "f(\"file:///p/a%20b.js\")"},
      {"import.meta.filename + import.meta.dirname", "\"/p/a b.js\" + \"/p\""},
      {"if (import.meta.main) run()", "if (true) run()"},
      {"import.meta.urls; x.import.meta.url", "import.meta.urls; x.import.meta.url"},
      {"use(__dirname)", "var __dirname = \"/p\";use(__dirname)"},
      {"const __dirname = dirname(import.meta.filename); use(__dirname)",
       "const __dirname = dirname(\"/p/a b.js\"); use(__dirname)"},
      {"#!/usr/bin/env qv\nuse(__filename)",
       "#!/usr/bin/env qv\nvar __filename = \"/p/a b.js\";use(__filename)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(withModuleMeta(c.source, "/p/a b.js", true), std::string(c.expected));
  }
}

TEST(ModuleMeta, LeavesSourcesWithoutThemAlone) {
  EXPECT_EQ(withModuleMeta("console.log(1)", "/p/a.js", false), std::nullopt);
  // This source does mention import.meta, so the result is a text: with main false, the whole of
  // it becomes "false".
  EXPECT_EQ(withModuleMeta("import.meta.main", "/p/a.js", false), std::string("false"));
}

}  // namespace
}  // namespace qv::node
