#include "program/input_fingerprint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>

#include "base/scratch_dir.h"
#include "bundler/metafile.h"
#include "platform/path_status.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

const ServedModules kServed = {{"qv:qv:fs"}, {"qv:test"}};

// The fingerprint of a build with this metafile.
Result<InputFingerprint> recordBuild(std::string_view metafile, const std::string& workingDir,
                                     const std::vector<std::string>& namedFiles,
                                     const BuildStart& start) {
  auto inputs = bundler::readMetafileInputs(metafile);
  if (!inputs) return Error("unreadable build metadata");
  return InputFingerprint::record(*inputs, workingDir, kServed, namedFiles, start);
}

// A project as the bundler saw it: app.ts imports "./util" (util.js), "./dir/x"
// (dir/x/index.js), "./dir/y" (dir/y-main.js, named by dir/y/package.json),
// "pkg" and "pkg/sub" (both node_modules/pkg/main.js, the
// latter through sub/package.json), "./src/a/lib.js", which imports "pkg" too,
// and the built-in "qv:fs".
class Project {
 public:
  Project() {
    scratch_.write("app.ts",
                   "import './util'; import './dir/x'; import 'pkg'; import 'pkg/sub';\n");
    scratch_.write("util.js", "export const u = 1;\n");
    scratch_.write("dir/x/index.js", "export const x = 1;\n");
    scratch_.write("dir/y/package.json", R"({"main": "../y-main.js"})");
    scratch_.write("dir/y-main.js", "export const y = 1;\n");
    scratch_.write("dir/y-other.js", "export const y = 2;\n");
    scratch_.write("src/a/lib.js", "import 'pkg';\n");
    scratch_.write("node_modules/pkg/package.json", R"({"main": "main.js"})");
    scratch_.write("node_modules/pkg/main.js", "export default 1;\n");
    scratch_.write("node_modules/pkg/other.js", "export default 2;\n");
    scratch_.write("node_modules/pkg/sub/package.json", R"({"main": "../main.js"})");
  }

  const std::string& dir() const { return scratch_.path(); }
  std::string path(const std::string& relative) const { return dir() + "/" + relative; }
  void write(const std::string& relative, const std::string& text) const {
    scratch_.write(relative, text);
  }

  // The metadata of the build, with extra imports of app.ts.
  std::string metafile(const nlohmann::json& extraImports = nlohmann::json::array()) const {
    nlohmann::json imports = {
        {{"path", "util.js"}, {"kind", "import-statement"}, {"original", "./util"}},
        {{"path", "dir/x/index.js"}, {"kind", "import-statement"}, {"original", "./dir/x"}},
        {{"path", "dir/y-main.js"}, {"kind", "import-statement"}, {"original", "./dir/y"}},
        {{"path", "node_modules/pkg/main.js"}, {"kind", "import-statement"}, {"original", "pkg"}},
        {{"path", "node_modules/pkg/main.js"},
         {"kind", "import-statement"},
         {"original", "pkg/sub"}},
        {{"path", "qv:qv:fs"}, {"kind", "import-statement"}, {"original", "qv:fs"}},
        {{"path", "src/a/lib.js"}, {"kind", "import-statement"}, {"original", "./src/a/lib.js"}},
    };
    for (const auto& import : extraImports) imports.push_back(import);
    nlohmann::json empty = {{"bytes", 1}, {"imports", nlohmann::json::array()}};
    nlohmann::json meta = {{"inputs",
                            {{"app.ts", {{"bytes", 1}, {"imports", imports}}},
                             {"util.js", empty},
                             {"dir/x/index.js", empty},
                             {"dir/y-main.js", empty},
                             {"src/a/lib.js",
                              {{"bytes", 1},
                               {"imports",
                                {{{"path", "node_modules/pkg/main.js"},
                                  {"kind", "import-statement"},
                                  {"original", "pkg"}}}}}},
                             {"node_modules/pkg/main.js", empty},
                             {"qv:qv:fs", empty}}}};
    return meta.dump();
  }

  // A build start after every file of the project had settled.
  int64_t settledStart() const {
    int64_t latest = 0;
    for (const auto& entry : fs::recursive_directory_iterator(dir())) {
      latest = std::max(latest, platform::pathStatus(entry.path().string(), false).changedNs);
    }
    latest = std::max(latest, platform::pathStatus(dir(), false).changedNs);
    return latest + kSettledNs + 1;
  }

  Result<InputFingerprint> record(const std::string& metafile) const {
    return recordBuild(metafile, dir(), {path("app.ts")}, {settledStart(), {}});
  }

 private:
  TestScratchDir scratch_{"qv-fingerprint"};
};

TEST(InputFingerprint, HoldsUntilAnythingThatDecidesTheOutputChanges) {
  struct Case {
    const char* name;
    std::function<void(const Project&)> change;
  };
  const Case cases[] = {
      {"an input's text, same size", [](auto& p) { p.write("util.js", "export const u = 2;\n"); }},
      {"a file that now wins './util'",
       [](auto& p) { p.write("util.ts", "export const u = 3;\n"); }},
      {"a file that now wins './dir/x'",
       [](auto& p) { p.write("dir/x.js", "export const x = 2;\n"); }},
      {"a new index file", [](auto& p) { p.write("dir/x/index.ts", "export const x = 2;\n"); }},
      {"a package's main",
       [](auto& p) { p.write("node_modules/pkg/package.json", R"({"main": "other.js"})"); }},
      {"a nested package.json",
       [](auto& p) { p.write("node_modules/pkg/sub/package.json", R"({"main": "../other.js"})"); }},
      {"a directory's main beside it",
       [](auto& p) { p.write("dir/y/package.json", R"({"main": "../y-other.js"})"); }},
      {"a new tsconfig.json", [](auto& p) { p.write("tsconfig.json", "{}"); }},
      {"a new package.json above",
       [](auto& p) { p.write("package.json", R"({"type": "module"})"); }},
      {"a removed input", [](auto& p) { fs::remove(p.path("dir/x/index.js")); }},
      {"a file named like a built-in",
       [](auto& p) { p.write("qv:qv:fs", "export const readText = 1;\n"); }},
      {"a package in a nearer node_modules",
       [](auto& p) { p.write("src/node_modules/pkg/package.json", R"({"main": "x.js"})"); }},
      {"a linked package led elsewhere",
       [](auto& p) {
         fs::rename(p.path("node_modules/pkg"), p.path("pkg-real"));
         fs::create_directory_symlink(p.path("pkg-real"), p.path("node_modules/pkg"));
       }},
  };
  for (const Case& c : cases) {
    Project project;
    auto fingerprint = project.record(project.metafile());
    ASSERT_TRUE(fingerprint) << c.name << ": " << fingerprint.error().text();
    EXPECT_TRUE(fingerprint->holds()) << c.name;
    c.change(project);
    EXPECT_FALSE(fingerprint->holds()) << c.name;
  }
}

TEST(InputFingerprint, AChangeElsewhereKeepsItHolding) {
  Project project;
  project.write("docs/readme.md", "");
  auto fingerprint = project.record(project.metafile());
  ASSERT_TRUE(fingerprint) << fingerprint.error().text();
  project.write("docs/readme.md", "more");
  project.write("docs/notes.md", "");
  EXPECT_TRUE(fingerprint->holds());
}

TEST(InputFingerprint, LinkRetargetedToIdenticalCopyIsStillAChange) {
  Project project;
  fs::rename(project.path("node_modules/pkg"), project.path("pkg-a"));
  fs::copy(project.path("pkg-a"), project.path("pkg-b"), fs::copy_options::recursive);
  fs::create_directory_symlink("../pkg-a", project.path("node_modules/pkg"));
  auto fingerprint = project.record(project.metafile());
  ASSERT_TRUE(fingerprint) << fingerprint.error().text();
  fs::remove(project.path("node_modules/pkg"));
  fs::create_directory_symlink("../pkg-b", project.path("node_modules/pkg"));
  EXPECT_FALSE(fingerprint->holds());
}

TEST(InputFingerprint, FollowsNamedFilesThroughLinks) {
  // The bundler lists an input by its resolved path: the entry
  // current/main.js is v1/main.js, until current leads to v2.
  TestScratchDir scratch("qv-fingerprint");
  scratch.write("v1/main.js", "export {};\n");
  scratch.write("v2/main.js", "export {};\n");
  fs::create_directory_symlink("v1", scratch.path() + "/current");
  std::string metafile = R"({"inputs": {"v1/main.js": {"imports": []}}})";
  auto fingerprint = recordBuild(metafile, scratch.path(), {scratch.path() + "/current/main.js"},
                                 {platform::wallClockNs() + kSettledNs + 1, {}});
  ASSERT_TRUE(fingerprint) << fingerprint.error().text();
  EXPECT_TRUE(fingerprint->holds());
  fs::remove(scratch.path() + "/current");
  fs::create_directory_symlink("v2", scratch.path() + "/current");
  EXPECT_FALSE(fingerprint->holds());
}

TEST(InputFingerprint, RefusesBuildsThatDependOnWhatFactsDoNotFollow) {
  struct Case {
    const char* name;
    nlohmann::json import;
    std::string file = "";
    std::string text = "";
  };
  const Case cases[] = {
      {"a pattern import", {{"path", "./**/*.js"}, {"kind", "dynamic-import"}, {"external", true}}},
      {"an external import",
       {{"path", "left"}, {"kind", "import-statement"}, {"original", "left"}, {"external", true}}},
      {"a subpath import",
       {{"path", "util.js"}, {"kind", "import-statement"}, {"original", "#util"}}},
      {"a query", {{"path", "util.js"}, {"kind", "import-statement"}, {"original", "./util?x"}}},
      {"tsconfig paths", nlohmann::json::array(), "tsconfig.json",
       R"({"compilerOptions": {"baseUrl": ".", "paths": {"u": ["util.js"]}}})"},
      {"jsconfig extends", nlohmann::json::array(), "jsconfig.json", R"({"extends": "./base"})"},
  };
  for (const Case& c : cases) {
    Project project;
    if (!c.file.empty()) project.write(c.file, c.text);
    nlohmann::json extra = nlohmann::json::array();
    if (c.import.is_object()) extra.push_back(c.import);
    EXPECT_FALSE(project.record(project.metafile(extra))) << c.name;
  }

  Project project;
  nlohmann::json servedImport = {
      {"path", "qv:test"}, {"kind", "import-statement"}, {"external", true}};
  EXPECT_TRUE(project.record(project.metafile(nlohmann::json::array({servedImport}))));
  EXPECT_FALSE(project.record(R"({"inputs": {"dataurl:data:text/javascript,1": {}}})"));
  EXPECT_FALSE(project.record(R"({"inputs": {"app.ts": {"imports": [{"original": 1}]}}})"));
  EXPECT_FALSE(project.record(
      R"({"inputs": {"app.ts": {"imports": [{"original": "./util", "external": "no"}]}}})"));
  EXPECT_FALSE(project.record("{\"inputs\": "));
  // A tsconfig.json inside node_modules is one the bundler does not read.
  project.write("node_modules/pkg/tsconfig.json", R"({"compilerOptions": {"paths": {}}})");
  EXPECT_TRUE(project.record(project.metafile()));
}

TEST(InputFingerprint, RefusesWhatChangedAfterTheBuildStarted) {
  Project project;
  int64_t settled = project.settledStart();
  EXPECT_TRUE(recordBuild(project.metafile(), project.dir(), {}, {settled, {}}));
  // Changed within the settling time before the start: the build may have
  // read the old text while the facts see the new one.
  EXPECT_FALSE(recordBuild(project.metafile(), project.dir(), {}, {settled - 2, {}}));
  EXPECT_FALSE(recordBuild(project.metafile(), project.dir(), {}, {platform::wallClockNs(), {}}));
}

TEST(InputFingerprint, RefusesASettingsFileRemovedDuringTheBuild) {
  // outer/ holds no input, so its listing is no fact, and a removal there
  // leaves no trace after the build (as in a home directory above a project).
  TestScratchDir scratch("qv-fingerprint");
  scratch.write("outer/package.json", R"({"type": "module"})");
  std::string entry = scratch.write("outer/proj/app.js", "export {};\n");
  std::string metafile = R"({"inputs": {"proj/app.js": {"imports": []}}})";
  std::string workingDir = scratch.path() + "/outer";
  BuildStart start = observeBuildStart({entry});
  start.timeNs = platform::wallClockNs() + kSettledNs + 1;
  EXPECT_TRUE(recordBuild(metafile, workingDir, {entry}, start));
  fs::remove(scratch.path() + "/outer/package.json");
  EXPECT_FALSE(recordBuild(metafile, workingDir, {entry}, start));
  EXPECT_TRUE(recordBuild(metafile, workingDir, {entry}, {start.timeNs, {}}));
}

TEST(InputFingerprint, EncodesAndDecodesWhole) {
  Project project;
  auto fingerprint = project.record(project.metafile());
  ASSERT_TRUE(fingerprint) << fingerprint.error().text();
  std::string text = fingerprint->encode();
  auto decoded = InputFingerprint::decode(text);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->facts(), fingerprint->facts());
  EXPECT_GT(decoded->facts().size(), 10u);
  for (size_t cut : {size_t(0), size_t(1), text.size() / 2, text.size() - 1})
    EXPECT_FALSE(InputFingerprint::decode(text.substr(0, cut))) << cut;
  EXPECT_FALSE(InputFingerprint::decode(text + "x"));
}

}  // namespace
}  // namespace qv
