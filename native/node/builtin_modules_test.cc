/*
 * Checks the bare name and provided flag found for each specifier, and that the bundler filter
 * agrees with builtinName on sample specifiers.
 */
#include "node/builtin_modules.h"

#include <gtest/gtest.h>

#include <regex>

namespace qv::node {
namespace {

TEST(BuiltinModules, NamesBuiltinsByEitherSpelling) {
  struct Case {
    const char* specifier;
    std::optional<std::string> name;
    bool provided;
  };
  const Case cases[] = {
      {"fs", "fs", true},
      {"node:fs", "fs", true},
      {"fs/promises", "fs/promises", true},
      {"node:http", "http", false},
      {"http", "http", false},
      {"node:nope", "nope", false},   // any node: name is a built-in's, known or not
      {"test", std::nullopt, false},  // only "node:test" means Node's
      {"node:test", "test", false},
      {"lodash", std::nullopt, false},
      {"fs/", std::nullopt, false},  // a package path, left to the bundler
      {"string_decoder/", std::nullopt, false},
  };
  for (const Case& c : cases) {
    // Puts the specifier into a failure message, since the rows share the same expectations.
    SCOPED_TRACE(c.specifier);
    EXPECT_EQ(builtinName(c.specifier), c.name);
    // Without a name there is nothing to ask isProvided, so the flag in those rows goes unchecked.
    if (c.name) {
      EXPECT_EQ(isProvided(*c.name), c.provided);
    }
  }
}

TEST(BuiltinModules, FilterMatchesWhatBuiltinNameAccepts) {
  std::regex filter(importFilter());
  for (const char* specifier : {"fs", "node:fs", "node:anything", "path/win32", "zlib"}) {
    EXPECT_TRUE(std::regex_search(specifier, filter)) << specifier;
  }
  // A search may match anywhere in the text, so these rejections rest on the filter's own anchors.
  for (const char* specifier : {"fsx", "my-fs", "./fs", "fs/", "test"}) {
    EXPECT_FALSE(std::regex_search(specifier, filter)) << specifier;
  }
}

}  // namespace
}  // namespace qv::node
