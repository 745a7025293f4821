/*
 * Feeds small JSON texts to the two metafile readers and checks what they keep and what they
 * refuse. Where a text is accepted, the result is flattened to a string and compared whole, so a
 * lost, extra or reordered entry shows up. Where types are wrong, tables of cases check just
 * whether a result comes back. The last test runs both readers over the same texts, since bad
 * outputs must fail the full read and leave the inputs-only read unaffected.
 */
#include "bundler/metafile.h"

#include <gtest/gtest.h>

namespace qv::bundler {
namespace {

// The inputs in a short text form: "name: kind path (original) external; ..." per input.
std::string describe(const std::vector<MetafileInput>& inputs) {
  // An absent original prints nothing while an empty one prints "()", so the two stay
  // distinguishable in a comparison.
  std::string text;
  for (const MetafileInput& input : inputs) {
    text += input.name + ":";
    for (const MetafileImport& import : input.imports) {
      text += " " + import.kind + " " + import.path;
      if (import.original) text += " (" + *import.original + ")";
      if (import.external) text += " external";
      text += ";";
    }
    text += "\n";
  }
  return text;
}

TEST(Metafile, ReadsEveryInputWithItsImportsAndSkipsTheRest) {
  // Wrongly typed "path" members sit where the reader must not look: the 2 nested under "with" and
  // the 1 in an output's imports. Taking either for an import's path would fail the read.
  // "src/b.ts" comes before "src/a.ts" to show that the order is the text's, not sorted, and
  // "qv:qv:fs" has no "imports" member, which must give an empty list.
  std::string metafile = R"({
    "inputs": {
      "src/b.ts": {"bytes": 10, "imports": [], "format": "esm"},
      "src/a.ts": {
        "bytes": 20,
        "imports": [
          {"path": "src/b.ts", "kind": "import-statement", "original": "./b",
           "with": {"type": "json", "nested": [1, {"path": 2}]}},
          {"path": "qv:test", "kind": "require-call", "external": true, "original": "qv:test"},
          {"path": "src/glob/x.ts", "kind": "dynamic-import", "external": false}
        ]
      },
      "qv:qv:fs": {"bytes": 5}
    },
    "outputs": {"out.js": {"imports": [{"path": 1}], "inputs": {"src/a.ts": {"bytesInOutput": 3}}}}
  })";
  auto inputs = readMetafileInputs(metafile);
  ASSERT_TRUE(inputs);
  EXPECT_EQ(describe(*inputs),
            "src/b.ts:\n"
            "src/a.ts: import-statement src/b.ts (./b); require-call qv:test (qv:test) external;"
            " dynamic-import src/glob/x.ts;\n"
            "qv:qv:fs:\n");
}

TEST(Metafile, RefusesWhatIsNoMetafileOrHoldsMembersOfAnotherType) {
  struct Case {
    const char* name;
    std::string text;
    bool readable;
  };
  // Each refused text has one thing wrong, so a failure points at one check. The row with a
  // numeric "original" must stay readable, and as its import has neither "path" nor "kind", it
  // also shows that absent members are accepted.
  const std::vector<Case> cases = {
      {"empty inputs", R"({"inputs": {}})", true},
      {"input record not an object", R"({"inputs": {"a.js": 3}})", true},
      {"original not a string", R"({"inputs": {"a.js": {"imports": [{"original": 1}]}}})", true},
      {"not json", R"({"inputs": )", false},
      {"not an object", R"(["inputs"])", false},
      {"no inputs", R"({"outputs": {}})", false},
      {"inputs not an object", R"({"inputs": []})", false},
      {"imports not an array", R"({"inputs": {"a.js": {"imports": {}}}})", false},
      {"import not an object", R"({"inputs": {"a.js": {"imports": ["b.js"]}}})", false},
      {"path not a string", R"({"inputs": {"a.js": {"imports": [{"path": null}]}}})", false},
      {"kind not a string", R"({"inputs": {"a.js": {"imports": [{"kind": ["x"]}]}}})", false},
      {"external not a boolean",
       R"({"inputs": {"a.js": {"imports": [{"path": "b", "external": "no"}]}}})", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(readMetafileInputs(c.text).has_value(), c.readable) << c.name;
  }
}

TEST(Metafile, ReadsEveryOutputWithItsEntryPoint) {
  std::string metafile = R"({
    "inputs": {"a.ts": {"imports": []}},
    "outputs": {
      "entry-0.js": {
        "imports": [{"path": "qv:test", "kind": "import-statement", "external": true}],
        "exports": [], "entryPoint": "a.ts", "inputs": {"a.ts": {"bytesInOutput": 3}}
      },
      "chunk-X.js": {"imports": [], "exports": ["x"], "inputs": {}}
    }
  })";
  auto read = readMetafile(metafile);
  ASSERT_TRUE(read);
  EXPECT_EQ(describe(read->inputs), "a.ts:\n");
  std::string outputs;
  // An output without an entry point prints as "-", which keeps it apart from one whose name is
  // empty.
  for (const MetafileOutput& output : read->outputs)
    outputs += output.name + " <" + output.entryPoint.value_or("-") + ">\n";
  EXPECT_EQ(outputs, "entry-0.js <a.ts>\nchunk-X.js <->\n");
}

TEST(Metafile, RefusesOutputsOfAnotherType) {
  struct Case {
    const char* name;
    std::string outputs;
    bool readable;
  };
  const std::vector<Case> cases = {
      {"no outputs", "", false},
      {"empty outputs", R"(, "outputs": {})", true},
      {"outputs not an object", R"(, "outputs": [])", false},
      {"entry point not a string", R"(, "outputs": {"o.js": {"entryPoint": 1}})", false},
      {"output record not an object", R"(, "outputs": {"o.js": 3})", true},
  };
  for (const Case& c : cases) {
    // The row's text is spliced in before the closing brace, hence its leading comma: "empty
    // outputs" becomes {"inputs": {}, "outputs": {}}, and the empty row leaves {"inputs": {}}.
    std::string text = R"({"inputs": {})" + c.outputs + "}";
    EXPECT_EQ(readMetafile(text).has_value(), c.readable) << c.name;
    // Reading the inputs alone skips the outputs, whatever they hold.
    EXPECT_TRUE(readMetafileInputs(text).has_value()) << c.name;
  }
}

}  // namespace
}  // namespace qv::bundler
