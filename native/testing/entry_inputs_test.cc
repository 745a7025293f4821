/*
 * Queries one small metafile for several outputs and compares the input names as text. Besides
 * reachable inputs, it covers the ways a query can have no answer: an output without an entry
 * point, an entry point that is not an input, and an unknown output.
 */
#include "testing/entry_inputs.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

// Two entries that share modules, one of them through a cycle and a dynamic
// import; external imports, and a module neither reaches.
constexpr std::string_view kMetafile = R"({
  "inputs": {
    "lib/shared.ts": {"imports": [{"path": "lib/back.ts", "kind": "import-statement"}]},
    "lib/back.ts": {"imports": [{"path": "lib/shared.ts", "kind": "import-statement"}]},
    "lib/lazy.ts": {"imports": []},
    "lib/unused.ts": {"imports": []},
    "qv:qv:fs": {"imports": []},
    "a.test.ts": {"imports": [
      {"path": "lib/shared.ts", "kind": "import-statement"},
      {"path": "lib/lazy.ts", "kind": "dynamic-import"},
      {"path": "qv:test", "kind": "import-statement", "external": true}]},
    "b.test.ts": {"imports": [
      {"path": "lib/back.ts", "kind": "require-call"},
      {"path": "qv:qv:fs", "kind": "import-statement"},
      {"path": "lib/unused.ts", "kind": "import-statement", "external": true}]}
  },
  "outputs": {
    "entry-0.js": {"entryPoint": "a.test.ts", "imports": []},
    "entry-1.js": {"entryPoint": "b.test.ts"},
    "other.js": {"imports": []},
    "stray.js": {"entryPoint": "gone.ts"}
  }
})";

TEST(EntryInputs, AreWhatTheEntryPointReachesThroughImportsOfAnyKind) {
  auto metafile = bundler::readMetafile(kMetafile);
  ASSERT_TRUE(metafile);
  EntryInputs entryInputs(std::move(*metafile));
  struct Case {
    const char* output;
    const char* inputs;
  };
  // Names keep the metafile's order, not the walk's: a.test.ts is where the walk starts yet comes
  // last. Its lazy import counts like a static one, and the cycle between lib/shared.ts and
  // lib/back.ts adds each once.
  const Case cases[] = {
      {"entry-0.js", "lib/shared.ts lib/back.ts lib/lazy.ts a.test.ts "},
      {"entry-1.js", "lib/shared.ts lib/back.ts qv:qv:fs b.test.ts "},
      {"other.js", "none"},  // no entry point
      {"stray.js", "none"},  // an entry point that is no input
      {"missing.js", "none"},
  };
  for (const Case& c : cases) {
    std::optional<std::vector<bundler::MetafileInput>> inputs = entryInputs.of(c.output);
    // Keeps a missing answer apart from an empty list, which would give "".
    std::string names = inputs ? "" : "none";
    // For a missing answer this loops over an empty list, so "none" stands unchanged.
    for (const bundler::MetafileInput& input :
         inputs.value_or(std::vector<bundler::MetafileInput>{}))
      names += input.name + " ";
    EXPECT_EQ(names, c.inputs) << c.output;
  }
}

}  // namespace
}  // namespace qv
