/*
 * Runs footprint queries against one small metafile and compares them as text. The metafile is
 * parsed by the real reader, so the cases depend on it keeping the inputs in the order written.
 * Each expected string shows the inputs, a bar, then the chunks.
 */
#include "testing/entry_footprint.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

// Two entries that share a module through a chunk, one of them also through
// a cycle and a dynamic import; external imports and a module neither reaches.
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
    "entry-0.js": {"entryPoint": "a.test.ts", "imports": [
      {"path": "chunk-S.js", "kind": "import-statement"},
      {"path": "chunk-L.js", "kind": "dynamic-import"},
      {"path": "qv:test", "kind": "import-statement", "external": true}]},
    "entry-1.js": {"entryPoint": "b.test.ts", "imports": [
      {"path": "chunk-S.js", "kind": "import-statement"}]},
    "chunk-L.js": {"imports": [{"path": "chunk-S.js", "kind": "import-statement"}]},
    "chunk-S.js": {"imports": []},
    "chunk-X.js": {"imports": []}
  }
})";

// An absent footprint reads "none", which differs from an empty one, "|". Inputs keep their order,
// while chunks come out sorted because they sit in a set.
std::string describe(const std::optional<EntryFootprint>& footprint) {
  if (!footprint) return "none";
  std::string text;
  for (const bundler::MetafileInput& input : footprint->inputs) text += input.name + " ";
  text += "|";
  for (const std::string& chunk : footprint->chunks) text += " " + chunk;
  return text;
}

TEST(EntryFootprint, HoldsWhatTheEntryReachesThroughImportsOfAnyKind) {
  auto metafile = bundler::readMetafile(kMetafile);
  // Must stop the test here, since the next line dereferences the result.
  ASSERT_TRUE(metafile);
  EntryFootprints footprints(std::move(*metafile));
  struct Case {
    const char* output;
    const char* footprint;
  };
  // From a.test.ts the walk finds lib/shared.ts and lib/lazy.ts, then lib/back.ts, whose import of
  // lib/shared.ts is already seen. chunk-S.js is reached both directly and through chunk-L.js but
  // appears once. For entry-1.js, lib/unused.ts stays out although it is an input, because its
  // import is marked external.
  const Case cases[] = {
      {"entry-0.js", "lib/shared.ts lib/back.ts lib/lazy.ts a.test.ts | chunk-L.js chunk-S.js"},
      {"entry-1.js", "lib/shared.ts lib/back.ts qv:qv:fs b.test.ts | chunk-S.js"},
      {"chunk-S.js", "none"},  // no entry point
      {"missing.js", "none"},
  };
  for (const Case& c : cases) EXPECT_EQ(describe(footprints.of(c.output)), c.footprint) << c.output;
}

}  // namespace
}  // namespace qv
