/*
 * Checks that a recorded fingerprint holds as long as nothing a bundle depends on has changed, and
 * that recording refuses builds it cannot vouch for. Project puts a small source tree on a
 * FakeDisk and writes the bundler metadata that matches it; recordBuild parses that metadata and
 * hands it to InputFingerprint::record. A test then changes the disk and asks holds, or expects
 * the recording itself to fail. Time comes from the fake disk, so it must be advanced by
 * kSettledNs between the last write and a recording that should succeed.
 */
#include "program/input_fingerprint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <nlohmann/json.hpp>

#include "bundler/metafile.h"
#include "platform/fake_disk.h"

namespace qv {
namespace {

// The first set is matched against input names and import targets, the second against imports
// marked external.
const ServedModules kServed = {{"qv:qv:fs"}, {"qv:test"}};

// The fingerprint of a build with this metafile.
Result<InputFingerprint> recordBuild(Disk& disk, std::string_view metafile,
                                     const std::string& workingDir,
                                     const std::vector<std::string>& namedFiles,
                                     const BuildStart& start) {
  // Metadata that does not parse becomes an ordinary error, so a test that expects a refusal
  // passes whether the reader or the recorder refused.
  auto inputs = bundler::readMetafileInputs(metafile);
  if (!inputs) return Error("unreadable build metadata");
  return InputFingerprint::record(disk, *inputs, workingDir, kServed, namedFiles, start);
}

// A project as the bundler saw it, on a fake disk: app.ts imports "./util"
// (util.js), "./dir/x" (dir/x/index.js), "./dir/y" (dir/y-main.js, named by
// dir/y/package.json), "pkg" and "pkg/sub" (both node_modules/pkg/main.js, the
// latter through sub/package.json), "./src/a/lib.js", which imports "pkg" too,
// and the built-in "qv:fs".
class Project {
 public:
  Project() {
    // y-other.js and pkg/other.js are not inputs of the build. They are there so that a case can
    // point a package.json at another existing file.
    disk.add(dir(),
             {
                 {"app.ts", "import './util'; import './dir/x'; import 'pkg'; import 'pkg/sub';\n"},
                 {"util.js", "export const u = 1;\n"},
                 {"dir/x/index.js", "export const x = 1;\n"},
                 {"dir/y/package.json", R"({"main": "../y-main.js"})"},
                 {"dir/y-main.js", "export const y = 1;\n"},
                 {"dir/y-other.js", "export const y = 2;\n"},
                 {"src/a/lib.js", "import 'pkg';\n"},
                 {"node_modules/pkg/package.json", R"({"main": "main.js"})"},
                 {"node_modules/pkg/main.js", "export default 1;\n"},
                 {"node_modules/pkg/other.js", "export default 2;\n"},
                 {"node_modules/pkg/sub/package.json", R"({"main": "../main.js"})"},
             });
  }

  const std::string& dir() const { return disk.root(); }
  std::string path(const std::string& relative) const { return dir() + "/" + relative; }
  void write(const std::string& relative, const std::string& text) {
    disk.write(path(relative), text);
  }

  // The metadata of the build, with extra imports of app.ts.
  std::string metafile(const nlohmann::json& extraImports = nlohmann::json::array()) const {
    // Paths are relative to the working directory, as record resolves them against it; original is
    // the specifier as written in the source. "./dir/y" with dir/y-main.js covers a subtle case:
    // the name starts with "y", but "-main.js" is no extension the bundler adds, so the directory
    // dir/y and its package.json must become facts too.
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
    // An explicit array is needed here, since empty braces would give a JSON null.
    nlohmann::json empty = {{"bytes", 1}, {"imports", nlohmann::json::array()}};
    // The additional braces around the import of src/a/lib.js make its imports an array holding
    // one object.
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

  // The start of a build once every file of the project has settled.
  BuildStart settle() {
    // One step serves two checks: record refuses changes at or after the start less kSettledNs,
    // and statusStamp gives an empty stamp for a path that changed less than kSettledNs ago. The
    // start carries no settings facts, so checkUnchanged has nothing to compare.
    disk.advance(kSettledNs);
    return {disk.nowNs(), {}};
  }

  Result<InputFingerprint> record(const std::string& metafile) {
    // Settling happens on each call, so a test can write a file and record again without moving
    // the clock itself.
    return recordBuild(disk, metafile, dir(), {path("app.ts")}, settle());
  }

  // The root lies some levels below "/", so the walks for settings files and node_modules also
  // record facts about directories above the project, where these are missing.
  FakeDisk disk{"/home/u/app"};
};

TEST(InputFingerprint, HoldsUntilAnythingThatDecidesTheOutputChanges) {
  struct Case {
    const char* name;
    std::function<void(Project&)> change;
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
      {"a removed input", [](auto& p) { p.disk.remove(p.path("dir/x/index.js")); }},
      {"an input replaced by a directory",
       [](auto& p) {
         // The name util.js stays in the listing, but its entry kind changes, and the file fact
         // now reads "-" because the path is no regular file.
         p.disk.remove(p.path("util.js"));
         p.disk.makeDirs(p.path("util.js"));
       }},
      {"an input that became unreadable",
       [](auto& p) {
         // Writing the same text gives the file a new status. Without this the old stamp would
         // still match, holds would not read the file, and the fault below would never be met.
         p.write("util.js", "export const u = 1;\n");
         p.disk.faults = {"read util.js"};
       }},
      {"a file named like a built-in",
       [](auto& p) { p.write("qv:qv:fs", "export const readText = 1;\n"); }},
      {"a package in a nearer node_modules",
       [](auto& p) { p.write("src/node_modules/pkg/package.json", R"({"main": "x.js"})"); }},
      {"a linked package led elsewhere",
       [](auto& p) {
         // The package's files keep their text and their paths, but the entry in node_modules
         // turns from a directory into a link, and the project directory gains pkg-real.
         p.disk.rename(p.path("node_modules/pkg"), p.path("pkg-real"));
         p.disk.makeLink(p.path("node_modules/pkg"), p.path("pkg-real"));
       }},
  };
  for (const Case& c : cases) {
    // A fresh project for each case keeps one change from hiding the effect of the next.
    Project project;
    auto fingerprint = project.record(project.metafile());
    ASSERT_TRUE(fingerprint) << c.name << ": " << fingerprint.error().text();
    // Without this check, a fingerprint that never held would pass the one after the change.
    EXPECT_TRUE(fingerprint->holds(project.disk)) << c.name;
    c.change(project);
    EXPECT_FALSE(fingerprint->holds(project.disk)) << c.name;
  }
}

TEST(InputFingerprint, AChangeElsewhereOrToTheSameTextKeepsItHolding) {
  Project project;
  // docs has to exist before the recording: the project directory's listing is a fact, so a new
  // docs entry would break it. The listing of docs itself is no fact, as nothing is imported from
  // there.
  project.write("docs/readme.md", "");
  auto fingerprint = project.record(project.metafile());
  ASSERT_TRUE(fingerprint) << fingerprint.error().text();
  project.write("docs/readme.md", "more");
  project.write("docs/notes.md", "");
  // The status changes but the digest does not, so holds falls back from the stamp to the value
  // and still succeeds.
  project.write("util.js", "export const u = 1;\n");
  EXPECT_TRUE(fingerprint->holds(project.disk));
}

// Facts whose path has kept its status hold without a read: checking a
// cached bundle costs a status call per existing path, until something
// changes; only a path that is missing, with no status, is looked at again.
TEST(InputFingerprint, SettledFactsHoldOnTheirStatusAlone) {
  Project project;
  auto fingerprint = project.record(project.metafile());
  ASSERT_TRUE(fingerprint) << fingerprint.error().text();
  // Drops the calls made while recording, so that what follows in the log comes from holds.
  project.disk.log.clear();
  EXPECT_TRUE(fingerprint->holds(project.disk));
  for (const std::string& line : project.disk.log) {
    // A log line is an operation, a space and a path. Anything other than a status call must
    // concern a path that does not exist.
    if (!line.starts_with("stat ")) {
      EXPECT_FALSE(project.disk.exists(line.substr(line.find(' ') + 1))) << line;
    }
  }

  project.write("util.js", "export const u = 1;\n");
  project.disk.log.clear();
  EXPECT_TRUE(fingerprint->holds(project.disk));
  // Exactly one read, because facts are keyed by kind and path: util.js is a single file fact
  // however many imports lead to it.
  EXPECT_EQ(std::count(project.disk.log.begin(), project.disk.log.end(), "read util.js"), 1);
}

TEST(InputFingerprint, AFileChangedBetweenTwoBuildsChangesOnlyItsFact) {
  Project project;
  auto before = project.record(project.metafile());
  ASSERT_TRUE(before) << before.error().text();
  // The name stays, so the directory's digest, made of names, kinds and link targets, is
  // unaffected by the new text.
  project.write("util.js", "export const u = 22;\n");
  auto after = project.record(project.metafile());
  ASSERT_TRUE(after) << after.error().text();
  EXPECT_FALSE(before->holds(project.disk));
  EXPECT_TRUE(after->holds(project.disk));
  std::vector<std::string> changed;
  ASSERT_EQ(before->facts().size(), after->facts().size());
  // Facts come out of a map ordered by kind and path, so equal indexes mean the same fact in both
  // recordings. Stamps are left out of the comparison, as they differ for a rewritten file anyway.
  for (size_t i = 0; i < before->facts().size(); ++i) {
    const InputFact& old = before->facts()[i];
    const InputFact& now = after->facts()[i];
    ASSERT_EQ(old.path, now.path);
    if (old.value != now.value) changed.push_back(now.path);
  }
  EXPECT_EQ(changed, std::vector<std::string>{project.path("util.js")});
}

TEST(InputFingerprint, RefusesWhatCannotBeReadOrIsGone) {
  struct Case {
    const char* fault;
    std::string reason;
  };
  Project project;
  const Case cases[] = {
      {"read util.js", "cannot read " + project.path("util.js")},
      {"list dir/x", "cannot read " + project.path("dir/x")},
      {"read node_modules/pkg/package.json",
       "cannot read " + project.path("node_modules/pkg/package.json")},
  };
  for (const Case& c : cases) {
    // Assigning replaces the fault of the previous case, so one project serves them all. A failed
    // observation is kept as the first refusal and returned once the inputs have been walked.
    project.disk.faults = {c.fault};
    auto fingerprint = project.record(project.metafile());
    ASSERT_FALSE(fingerprint) << c.fault;
    EXPECT_EQ(fingerprint.error().text(), c.reason);
  }
  project.disk.faults.clear();
  // A missing input is reported at once, by its metadata name rather than its absolute path.
  project.disk.remove(project.path("dir/x/index.js"));
  auto fingerprint = project.record(project.metafile());
  ASSERT_FALSE(fingerprint);
  EXPECT_EQ(fingerprint.error().text(), "input dir/x/index.js is no file");
}

TEST(InputFingerprint, LinkRetargetedToIdenticalCopyIsStillAChange) {
  Project project;
  FakeDisk& disk = project.disk;
  disk.rename(project.path("node_modules/pkg"), project.path("pkg-a"));
  // The copy is made before the recording, so its appearance in the project's listing cannot be
  // what breaks the fingerprint later.
  disk.add(project.path("pkg-b"), disk.snapshot(project.path("pkg-a")));
  disk.makeLink(project.path("node_modules/pkg"), "../pkg-a");
  auto fingerprint = project.record(project.metafile());
  ASSERT_TRUE(fingerprint) << fingerprint.error().text();
  disk.remove(project.path("node_modules/pkg"));
  // Names and texts are the same as before. What differs is the link target in the listing of
  // node_modules and the resolved path in the digest of node_modules/pkg.
  disk.makeLink(project.path("node_modules/pkg"), "../pkg-b");
  EXPECT_FALSE(fingerprint->holds(disk));
}

TEST(InputFingerprint, FollowsNamedFilesThroughLinks) {
  // The bundler lists an input by its resolved path: the entry
  // current/main.js is v1/main.js, until current leads to v2.
  FakeDisk disk("/srv");
  disk.add("/srv", {{"v1/main.js", "export {};\n"}, {"v2/main.js", "export {};\n"}});
  disk.makeLink("/srv/current", "v1");
  disk.advance(kSettledNs);
  std::string metafile = R"({"inputs": {"v1/main.js": {"imports": []}}})";
  auto fingerprint =
      recordBuild(disk, metafile, "/srv", {"/srv/current/main.js"}, {disk.nowNs(), {}});
  ASSERT_TRUE(fingerprint) << fingerprint.error().text();
  EXPECT_TRUE(fingerprint->holds(disk));
  disk.remove("/srv/current");
  // Both main.js files have the same text and both directories the same listing, and /srv itself
  // is not a listed fact. The resolved path within the fact for /srv/current is what gives the
  // change away.
  disk.makeLink("/srv/current", "v2");
  EXPECT_FALSE(fingerprint->holds(disk));
}

TEST(InputFingerprint, RefusesBuildsThatDependOnWhatFactsDoNotFollow) {
  struct Case {
    const char* name;
    nlohmann::json import;
    std::string file = "";
    std::string text = "";
  };
  // The pattern import is refused as an external that is not served, before its lack of a
  // specifier matters. "#util" and "./util?x" fail on a character in the specifier, and the
  // settings files on a key found by plain text search.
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
    // The settings cases carry an empty array instead of an import object, so they add no import
    // to app.ts.
    if (c.import.is_object()) extra.push_back(c.import);
    EXPECT_FALSE(project.record(project.metafile(extra))) << c.name;
  }

  Project project;
  nlohmann::json servedImport = {
      {"path", "qv:test"}, {"kind", "import-statement"}, {"external", true}};
  // The same external flag that is refused above is accepted here, because kServed lists "qv:test"
  // among its imports.
  EXPECT_TRUE(project.record(project.metafile(nlohmann::json::array({servedImport}))));
  // An input name that is not served has to be a file under the working directory, and no file
  // there has this name.
  EXPECT_FALSE(project.record(R"({"inputs": {"dataurl:data:text/javascript,1": {}}})"));
  EXPECT_FALSE(project.record(R"({"inputs": {"app.ts": {"imports": [{"original": 1}]}}})"));
  EXPECT_FALSE(project.record(
      R"({"inputs": {"app.ts": {"imports": [{"original": "./util", "external": "no"}]}}})"));
  EXPECT_FALSE(project.record("{\"inputs\": "));
  // A tsconfig.json inside node_modules is one the bundler does not read.
  project.write("node_modules/pkg/tsconfig.json", R"({"compilerOptions": {"paths": {}}})");
  // The file still becomes a fact, as it lies beside an input; just the search for keys such as
  // "paths" is skipped below node_modules.
  EXPECT_TRUE(project.record(project.metafile()));
}

TEST(InputFingerprint, RefusesWhatChangedWithinTheSettlingTimeBeforeTheBuild) {
  // The build may have read the old text while the facts see the new one.
  Project project;
  project.write("util.js", "export const u = 2;\n");
  auto changed = project.disk.status(project.path("util.js"), Links::follow);
  ASSERT_TRUE(changed);
  // Called to move the clock; the start it returns is not used, since recordAt passes its own.
  project.settle();
  auto recordAt = [&](int64_t start) {
    return recordBuild(project.disk, project.metafile(), project.dir(), {}, {start, {}});
  };
  // The limit is inclusive. With a change at 5 s, a start at 7 s puts the cutoff at exactly 5 s
  // and is refused; a start one nanosecond later puts it just past the change and is accepted.
  EXPECT_FALSE(recordAt(changed->changedNs + kSettledNs));
  EXPECT_TRUE(recordAt(changed->changedNs + kSettledNs + 1));
}

TEST(InputFingerprint, RefusesASettingsFileRemovedDuringTheBuild) {
  // outer/ holds no input, so its listing is no fact, and a removal there
  // leaves no trace after the build (as in a home directory above a project).
  FakeDisk disk("/home/u");
  disk.add("/home/u", {{"outer/package.json", R"({"type": "module"})"},
                       {"outer/proj/app.js", "export {};\n"}});
  std::string entry = "/home/u/outer/proj/app.js";
  std::string metafile = R"({"inputs": {"proj/app.js": {"imports": []}}})";
  std::string workingDir = "/home/u/outer";
  disk.advance(kSettledNs);
  // Besides the digest of outer/package.json, this takes "-" for settings files that are missing,
  // so one that appears during the build would be noticed as well.
  BuildStart start = observeBuildStart(disk, {entry});
  EXPECT_EQ(start.timeNs, disk.nowNs());
  EXPECT_TRUE(recordBuild(disk, metafile, workingDir, {entry}, start));
  disk.remove("/home/u/outer/package.json");
  // The start holds a digest for package.json and the recording now reads "-", so checkUnchanged
  // refuses.
  EXPECT_FALSE(recordBuild(disk, metafile, workingDir, {entry}, start));
  // Without the facts of the start the removal goes unnoticed: the check for changes climbs from
  // the missing file to outer, whose listing is no fact, and stops there.
  EXPECT_TRUE(recordBuild(disk, metafile, workingDir, {entry}, {start.timeNs, {}}));
}

TEST(InputFingerprint, EncodesAndDecodesWhole) {
  Project project;
  auto fingerprint = project.record(project.metafile());
  ASSERT_TRUE(fingerprint) << fingerprint.error().text();
  std::string text = fingerprint->encode();
  auto decoded = InputFingerprint::decode(text);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->facts(), fingerprint->facts());
  // Guards the comparison above against passing on two nearly empty lists.
  EXPECT_GT(decoded->facts().size(), 10u);
  // A cut either breaks a field or, if it falls between two facts, leaves fewer of them than the
  // count at the front says.
  for (size_t cut : {size_t(0), size_t(1), text.size() / 2, text.size() - 1})
    EXPECT_FALSE(InputFingerprint::decode(text.substr(0, cut))) << cut;
  // After the last fact the decoder expects a kind, 'f' or 'd', so trailing text is refused too.
  EXPECT_FALSE(InputFingerprint::decode(text + "x"));
}

}  // namespace
}  // namespace qv
