#include "install/manifest.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "base/scratch_dir.h"
#include "base/text.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

const std::string kDigest(64, 'a');

std::string manifestWith(const std::string& name, const std::string& url,
                         const std::string& digest) {
  return R"({"dependencies": {")" + name + R"(": {"url": ")" + url + R"(", "sha256": ")" + digest +
         R"("}}})";
}

// Decodes and validates one manifest text in a fresh directory.
Result<std::optional<FoundProject>> load(const TestScratchDir& dir, const std::string& text) {
  dir.write("qv.json", text);
  return findConfig(dir.path());
}

TEST(ManifestPatterns, ModuleNames) {
  struct Case {
    std::string name;
    bool valid;
  };
  const Case cases[] = {
      {"a", true},        {"0lib", true},    {"left-pad", true},     {"@s.c_o-pe/n.a_m-e", true},
      {"@0/1", true},     {"Lodash", false}, {"@Scope/name", false}, {".hidden", false},
      {"_x", false},      {"-x", false},     {"a/b", false},         {"@s/a/b", false},
      {"@scope/", false}, {"", false},       {"@/a", false},         {"a\n", false},
      {"@s/a\n", false},  {"a b", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isValidModuleName(c.name), c.valid) << quote(c.name);
}

TEST(ManifestPatterns, Digests) {
  struct Case {
    std::string digest;
    bool valid;
  };
  const Case cases[] = {
      {"0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef", true},
      {"0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF", false},
      {std::string(63, 'f'), false},
      {std::string(65, 'f'), false},
      {std::string(63, 'f') + "g", false},
      {kDigest + "\n", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isValidDigest(c.digest), c.valid) << quote(c.digest);
}

TEST(ManifestValidation, Urls) {
  struct Case {
    std::string url;
    bool valid;
  };
  const Case cases[] = {
      {"https://example.com/m.mjs", true},
      {"https://example.com:8443/m.mjs", true},
      {"https://example.com/m.mjs?v=1#top", true},
      {"HTTPS://example.com/m.mjs", true},
      {"https://[::1]:8443/m.mjs", true},
      {"http://example.com/m.mjs", false},
      {"https://user@example.com/m.mjs", false},
      {"https://user:secret@example.com/m.mjs", false},
      {"https://@example.com/m.mjs", false},
      {"https:/example.com/m.mjs", false},
      {"https:example.com/m.mjs", false},
      {"https:///m.mjs", false},
      {"https://", false},
      {"https://:443/m.mjs", false},
      {"example.com/m.mjs", false},
      {"", false},
      // A space is free in the path, query and fragment, never in the host.
      {"https://example.com/a b.mjs", true},
      {"https://example.com/m?q=a b", true},
      {"https://example.com/m#a b", true},
      {"https://exa mple.com/m.mjs", false},
      {"https://example.com /m.mjs", false},
      // The JSON escapes put a NUL, a tab or a DEL into the URL; none is
      // accepted anywhere, so no text before a NUL is taken for the URL.
      {R"(https://127.0.0.1\u0000.evil.com/m.mjs)", false},
      {R"(https://example.com/m.mjs\u0000)", false},
      {R"(https://example.com/a\tb.mjs)", false},
      {R"(https://example.com/m?q=\u007f)", false},
  };
  TestScratchDir dir;
  for (const Case& c : cases) {
    auto found = load(dir, manifestWith("m", c.url, kDigest));
    EXPECT_EQ(found.ok(), c.valid) << c.url << (found ? "" : ": " + found.error().text());
  }
}

TEST(ManifestValidation, InvalidEntryMessage) {
  TestScratchDir dir;
  // The JSON text spells the name Bad"Name\ followed by a line break.
  auto found = load(dir, manifestWith(R"(Bad\"Name\\\n)", "https://example.com/x", kDigest));
  ASSERT_FALSE(found);
  EXPECT_EQ(found.error().text(), "invalid dependency \"Bad\\\"Name\\\\\\n\" in " + dir.path() +
                                      "/qv.json (expected a module name, an HTTPS URL and a "
                                      "lowercase SHA-256 digest)");
}

TEST(ManifestValidation, MegabyteNamesAreCheckedWithoutExhaustingTheStack) {
  TestScratchDir dir;
  const std::string longName = "@" + std::string(500'000, 's') + "/" + std::string(500'000, 'n');
  auto found = load(dir, manifestWith(longName, "https://example.com/x", kDigest));
  ASSERT_TRUE(found) << found.error().text().substr(0, 200);
  EXPECT_EQ((*found)->project.dependencies.count(longName), 1u);

  found =
      load(dir, manifestWith(std::string(1'000'000, 'n') + "X", "https://example.com/x", kDigest));
  ASSERT_FALSE(found);
  EXPECT_TRUE(found.error().text().starts_with("invalid dependency \"nnn"));
}

TEST(ManifestValidation, MissingFieldsFailValidation) {
  TestScratchDir dir;
  for (const char* text : {R"({"dependencies": {"m": {}}})", R"({"dependencies": {"m": null}})",
                           R"({"dependencies": {"m": {"url": null, "sha256": null}}})"}) {
    auto found = load(dir, text);
    ASSERT_FALSE(found) << text;
    EXPECT_TRUE(found.error().text().starts_with("invalid dependency \"m\" in ")) << text;
  }
}

TEST(ManifestDecoding, EmptyProjects) {
  TestScratchDir dir;
  for (const char* text : {"{}", "null", " null\n", R"({"dependencies": null})",
                           R"({"dependencies": {}, "other": [1, {"x": 2}]})"}) {
    auto found = load(dir, text);
    ASSERT_TRUE(found) << text << ": " << found.error().text();
    ASSERT_TRUE(found->has_value());
    EXPECT_EQ((*found)->directory, dir.path());
    EXPECT_TRUE((*found)->project.dependencies.empty()) << text;
  }
}

TEST(ManifestDecoding, KeysIgnoreLetterCaseAndLaterEntriesWin) {
  TestScratchDir dir;
  std::string other(64, 'b');
  auto found = load(dir, R"({
    "DEPENDENCIES": {"a": {"URL": "https://one.example/a", "Sha256": ")" +
                             kDigest + R"("}},
    "dependencies": {
      "b": {"url": "https://one.example/b", "sha256": ")" +
                             kDigest + R"("},
      "b": {"uRl": "https://two.example/b", "sha256": ")" +
                             other + R"("}
    }
  })");
  ASSERT_TRUE(found) << found.error().text();
  const auto& table = (*found)->project.dependencies;
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(table.at("a").url, "https://one.example/a");
  EXPECT_EQ(table.at("b").url, "https://two.example/b");
  EXPECT_EQ(table.at("b").sha256, other);
}

TEST(ManifestDecoding, DecodingErrorsNameTheManifest) {
  TestScratchDir dir;
  const std::string prefix = dir.path() + "/qv.json: ";
  for (const std::string& text : {
           std::string(""),
           std::string("\xEF\xBB\xBF{}"),
           std::string("{"),
           std::string("{} {}"),
           std::string("[]"),
           std::string(R"({"dependencies": []})"),
           std::string(R"({"dependencies": {"m": "https://example.com/m.mjs"}})"),
           std::string(R"({"dependencies": {"m": {"url": 1}}})"),
       }) {
    auto found = load(dir, text);
    ASSERT_FALSE(found) << quote(text);
    EXPECT_TRUE(found.error().text().starts_with(prefix)) << found.error().text();
    EXPECT_GT(found.error().text().size(), prefix.size());
    EXPECT_FALSE(found.error().text().starts_with(prefix + "invalid dependency"));
  }
}

TEST(ManifestSearch, NearestManifestWins) {
  TestScratchDir dir;
  std::string inner = dir.make("a/b/c");
  dir.write("qv.json", "{}");
  auto found = findConfig(inner);
  ASSERT_TRUE(found && found->has_value());
  EXPECT_EQ((*found)->directory, dir.path());

  dir.write("a/qv.json", "null");
  found = findConfig(inner);
  ASSERT_TRUE(found && found->has_value());
  EXPECT_EQ((*found)->directory, dir.path() + "/a");

  // A bad manifest further up is never read once a nearer one is found.
  dir.write("qv.json", "not json");
  found = findConfig(inner);
  ASSERT_TRUE(found && found->has_value());
}

TEST(ManifestSearch, NotFoundAtTheRoot) {
  // No manifest at the file system root on a test machine.
  ASSERT_FALSE(fs::exists("/qv.json"));
  auto found = findConfig("/");
  ASSERT_TRUE(found);
  EXPECT_FALSE(found->has_value());
}

TEST(ManifestSearch, UnreadableManifestStopsTheSearch) {
  TestScratchDir dir;
  std::string inner = dir.make("inner");
  dir.write("qv.json", "{}");
  // A directory named like the manifest cannot be read as a file.
  dir.make("inner/qv.json");
  auto found = findConfig(inner);
  ASSERT_FALSE(found);
  EXPECT_EQ(found.error().text(), "read " + inner + "/qv.json: Is a directory");
}

}  // namespace
}  // namespace qv
