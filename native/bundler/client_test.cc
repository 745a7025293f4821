// The esbuild client against the real embedded service.
#include "bundler/client.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "base/embedded.h"
#include "base/file.h"
#include "base/scratch_dir.h"
#include "base/text.h"
#include "bundler/binary.h"
#include "bundler/service.h"
#include "versions.h"

namespace qv::bundler {
namespace {

namespace fs = std::filesystem;

// Every test process materialises the bundler into a cache of its own.
class BundlerTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Being static, the directory object outlives this function, so XDG_CACHE_HOME goes on naming
    // it for every test of the process.
    static TestScratchDir cache;
    ::setenv("XDG_CACHE_HOME", cache.path().c_str(), 1);
    // A write to a service that has already exited then fails with EPIPE instead of killing the
    // test process; the scripts below that exit at once can lead to such a write.
    std::signal(SIGPIPE, SIG_IGN);  // as qv's main does
  }
  TestScratchDir dir_;
};

// Options that the tests start from. write stays false, so the bundle comes back in outputFiles
// and a test can look at it without naming an output file.
BuildOptions bundleOf(const std::string& entry) {
  BuildOptions options;
  options.bundle = true;
  options.format = "esm";
  options.platform = "neutral";
  options.entryPoints = {entry};
  return options;
}

TEST_F(BundlerTest, MaterialisesTheBinaryOnceAndRewritesABadCopy) {
  auto binary = EsbuildBinary::materialise();
  ASSERT_TRUE(binary.ok()) << binary.error().text();
  std::string path = binary->path();
  EXPECT_EQ(path, esbuildBinaryPathIn(std::getenv("XDG_CACHE_HOME")));
  EXPECT_TRUE(fs::path(path).filename().string().starts_with("esbuild-" +
                                                             std::string(kEsbuildVersion) + "-"));
  // The copy is cut to 10 bytes under its unchanged name, so the second call can't go by the
  // file's existence alone: it has to notice the damage and write the full length back.
  auto size = fs::file_size(path);
  fs::resize_file(path, 10);
  ASSERT_TRUE(EsbuildBinary::materialise().ok());
  EXPECT_EQ(fs::file_size(path), size);
}

TEST_F(BundlerTest, WithoutACacheDirectoryTheBinaryIsAPrivateCopy) {
  std::string cache = std::getenv("XDG_CACHE_HOME");
  TestScratchDir tmp;
  ::unsetenv("XDG_CACHE_HOME");
  const char* home = std::getenv("HOME");
  // Copied because the pointer from getenv may not be read once HOME is unset; home itself serves
  // below only to tell whether there was a value to restore.
  std::string savedHome = home ? home : "";
  ::unsetenv("HOME");
  ::setenv("TMPDIR", tmp.path().c_str(), 1);
  std::string dir;
  {
    // The environment is put back before the first ASSERT, since a failing ASSERT returns from the
    // test at once and would leave later tests without their cache.
    auto binary = EsbuildBinary::materialise();
    ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    if (home) ::setenv("HOME", savedHome.c_str(), 1);
    ::unsetenv("TMPDIR");
    ASSERT_TRUE(binary.ok()) << binary.error().text();
    dir = fs::path(binary->path()).parent_path().string();
    EXPECT_EQ(fs::path(dir).parent_path().string(), tmp.path());
    EXPECT_EQ(fs::status(dir).permissions(), fs::perms::owner_all);
    EXPECT_EQ(fs::file_size(binary->path()), requireEmbeddedFile("esbuild").size());
  }
  // The end of the block destroyed binary, and its directory must have gone with it; dir is a copy
  // made for this check.
  EXPECT_FALSE(fs::exists(dir));
}

TEST_F(BundlerTest, TransformsTypeScript) {
  TransformOptions options;
  options.loader = "ts";
  options.format = "esm";
  options.target = "es2022";
  options.sourcefile = "x.ts";
  auto result = transform("const n: number = 1;\nexport { n };\n", options);
  ASSERT_TRUE(result.ok()) << result.error().text();
  EXPECT_TRUE(result->errors.empty());
  EXPECT_EQ(result->code, "const n = 1;\nexport {\n  n\n};\n");

  // A syntax error in the source is no failure of the call: the result is ok and carries the
  // message in errors.
  auto failed = transform("let = ;", options);
  ASSERT_TRUE(failed.ok());
  ASSERT_EQ(failed->errors.size(), 1u);
  auto texts = formatMessages(failed->errors);
  ASSERT_TRUE(texts.ok()) << texts.error().text();
  EXPECT_NE(texts->at(0).find("x.ts:1:"), std::string::npos) << texts->at(0);
}

// A plugin whose hooks answer in C++: "virtual:" imports resolve into its own
// namespace and load from a table; "virtual:broken" fails.
Plugin virtualModules(std::vector<std::string>* ends) {
  // ends is captured as a pointer and written by the end hook, so the vector must outlive each
  // build or context that uses the plugin.
  return {"virtual", [ends](PluginBuild& build) {
            build.onResolve("^virtual:", "", [](const ResolveArgs& args) -> Result<ResolveResult> {
              if (args.path == "virtual:broken") return Error("no such module");
              // Only "virtual:external" is marked external; its import stays in the output and the
              // load hook isn't asked for it.
              return ResolveResult{args.path, "virtual", args.path == "virtual:external"};
            });
            // Any path matches, but only in the "virtual" namespace, which the resolve hook above
            // hands out; files on disk stay with the bundler. For virtual:a the module's source is
            // export default "virtual:a";
            build.onLoad(".*", "virtual", [](const LoadArgs& args) -> Result<LoadResult> {
              return LoadResult{"export default " + quote(args.path) + ";", "js", ""};
            });
            build.onEnd([ends](const BuildResult& result) -> MaybeError {
              // Each build adds one entry: the contents of its first output, or "failed" when
              // there were errors or no output came back, as is also the case when a build writes
              // to disk.
              ends->push_back(result.errors.empty() && !result.outputFiles.empty()
                                  ? result.outputFiles[0].contents
                                  : "failed");
              return std::nullopt;
            });
          }};
}

TEST_F(BundlerTest, BuildRunsResolveLoadAndEndHooks) {
  std::vector<std::string> ends;
  BuildOptions options = bundleOf(dir_.write(
      "app.js", "import a from 'virtual:a';\nimport 'virtual:external';\nconsole.log(a);\n"));
  options.plugins = {virtualModules(&ends)};
  auto result = build(options);
  ASSERT_TRUE(result.ok()) << result.error().text();
  ASSERT_TRUE(result->errors.empty()) << result->errors[0].text;
  ASSERT_EQ(result->outputFiles.size(), 1u);
  const std::string& code = result->outputFiles[0].contents;
  EXPECT_NE(code.find("\"virtual:a\""), std::string::npos) << code;
  EXPECT_NE(code.find("import \"virtual:external\""), std::string::npos) << code;
  EXPECT_EQ(ends, std::vector<std::string>{code});
}

TEST_F(BundlerTest, AMetafileNamesTheInputsToTheEndHookAndTheCaller) {
  dir_.write("lib/util.js", "export const u = 1;\n");
  BuildOptions options =
      bundleOf(dir_.write("app.js", "import { u } from './lib/util.js';\nconsole.log(u);\n"));
  // The metafile names inputs relative to the working directory, so app.js and lib/util.js appear
  // without the scratch directory's path.
  options.workingDir = dir_.path();
  options.metafile = true;
  std::string seen;
  options.plugins = {{"meta", [&](PluginBuild& build) {
                        build.onEnd([&](const BuildResult& result) -> MaybeError {
                          seen = result.metafile;
                          return std::nullopt;
                        });
                      }}};
  auto result = build(options);
  ASSERT_TRUE(result.ok()) << result.error().text();
  EXPECT_EQ(seen, result->metafile);
  EXPECT_NE(seen.find("\"inputs\""), std::string::npos) << seen;
  EXPECT_NE(seen.find("\"lib/util.js\""), std::string::npos) << seen;
  EXPECT_NE(seen.find("\"app.js\""), std::string::npos) << seen;

  options.metafile = false;
  auto plain = build(options);
  ASSERT_TRUE(plain.ok()) << plain.error().text();
  EXPECT_EQ(plain->metafile, "");
}

TEST_F(BundlerTest, HookErrorsBecomeBuildErrors) {
  std::vector<std::string> ends;
  BuildOptions options = bundleOf(dir_.write("app.js", "import 'virtual:broken';\n"));
  options.plugins = {virtualModules(&ends)};
  auto result = build(options);
  ASSERT_TRUE(result.ok()) << result.error().text();
  ASSERT_EQ(result->errors.size(), 1u);
  EXPECT_EQ(result->errors[0].text, "no such module");
  EXPECT_EQ(ends, std::vector<std::string>{"failed"});
  auto texts = formatMessages(result->errors);
  ASSERT_TRUE(texts.ok());
  // The plugin's name isn't part of the message's text; formatMessages gets it from the record
  // kept beside the text.
  EXPECT_NE(texts->at(0).find("no such module [plugin virtual]"), std::string::npos)
      << texts->at(0);
}

TEST_F(BundlerTest, AnOutputLargerThanThePipeArrivesWhole) {
  // Several reads of the pipe make up one response, and the next response
  // must start where this one ended.
  std::string text(3 << 20, 'x');
  // Marks every 4096th byte with a letter that moves on by one per block: 'a' at 0, 'b' at 4096,
  // and 'a' again at 106496. Neighbouring blocks that arrive in the wrong order then break the
  // match, which a run of equal bytes would hide. The text is 3145728 bytes long, 768 such blocks.
  for (size_t i = 0; i < text.size(); i += 4096) text[i] = static_cast<char>('a' + i / 4096 % 26);
  auto result = build(bundleOf(dir_.write("big.js", "console.log(\"" + text + "\");\n")));
  ASSERT_TRUE(result.ok()) << result.error().text();
  ASSERT_EQ(result->outputFiles.size(), 1u);
  EXPECT_NE(result->outputFiles[0].contents.find(text), std::string::npos);
  auto small = build(bundleOf(dir_.write("small.js", "console.log(1);\n")));
  ASSERT_TRUE(small.ok()) << small.error().text();
  ASSERT_EQ(small->outputFiles.size(), 1u);
  EXPECT_NE(small->outputFiles[0].contents.find("console.log(1)"), std::string::npos);
}

TEST_F(BundlerTest, AnEndedServiceGivesWayToANewOneOnTheNextUse) {
  std::vector<std::string> ends;
  BuildOptions options = bundleOf(dir_.write("app.js", "import a from 'virtual:a';\n"));
  options.plugins = {virtualModules(&ends)};
  ASSERT_TRUE(startService() == std::nullopt);
  auto first = Service::shared();
  ASSERT_TRUE(first.ok()) << first.error().text();
  endService();
  endService();  // nothing runs: nothing to end
  // No start call comes before this build: it has to bring up a service by itself and register the
  // plugin's hooks with it.
  auto result = build(options);
  ASSERT_TRUE(result.ok()) << result.error().text();
  ASSERT_TRUE(result->errors.empty()) << result->errors[0].text;
  auto second = Service::shared();
  ASSERT_TRUE(second.ok());
  EXPECT_NE(*first, *second);
  EXPECT_EQ(ends.size(), 1u);
}

TEST_F(BundlerTest, BuildsFromAStdinEntryAndWritesTheOutfile) {
  dir_.write("lib.js", "export const v = 'from lib';\n");
  BuildOptions options = bundleOf("");
  // bundleOf put an empty path in the list, which would count as an entry point beside the stdin
  // entry.
  options.entryPoints.clear();
  // This source has no place on disk; './lib.js' resolves only because resolveDir names the
  // scratch directory.
  options.stdinEntry =
      StdinEntry{"import { v } from './lib.js'; console.log(v);", dir_.path(), "entry.mjs", "js"};
  options.outfile = dir_.path() + "/out/deep/bundle.js";
  options.write = true;
  auto result = build(options);
  ASSERT_TRUE(result.ok()) << result.error().text();
  ASSERT_TRUE(result->errors.empty()) << result->errors[0].text;
  EXPECT_TRUE(result->outputFiles.empty());
  auto written = readFile(options.outfile);
  ASSERT_TRUE(written.ok());
  EXPECT_NE(written->find("from lib"), std::string::npos);
}

TEST_F(BundlerTest, ContextRebuildsSeesChangesAndIsDisposed) {
  std::vector<std::string> ends;
  dir_.write("lib.js", "export const v = 'first';\n");
  BuildOptions options =
      bundleOf(dir_.write("app.js", "import { v } from './lib.js';\nconsole.log(v);\n"));
  options.plugins = {virtualModules(&ends)};
  auto context = Context::open(options);
  ASSERT_TRUE(context.ok()) << context.error().text();

  auto first = (*context)->rebuild();
  ASSERT_TRUE(first.ok()) << first.error().text();
  ASSERT_EQ(first->outputFiles.size(), 1u);
  EXPECT_NE(first->outputFiles[0].contents.find("first"), std::string::npos);

  // The context has to read its inputs again at each rebuild; a result kept from the first one
  // would still say 'first'.
  dir_.write("lib.js", "export const v = 'second';\n");
  auto second = (*context)->rebuild();
  ASSERT_TRUE(second.ok()) << second.error().text();
  ASSERT_EQ(second->outputFiles.size(), 1u);
  EXPECT_NE(second->outputFiles[0].contents.find("second"), std::string::npos);
  EXPECT_EQ(ends.size(), 2u);

  (*context)->dispose();
  EXPECT_FALSE((*context)->rebuild().ok());
  (*context)->dispose();  // a second dispose does nothing
}

TEST_F(BundlerTest, WatchingCallsTheEndHookAfterEachChange) {
  // Declared before context, and so destroyed after it: the end hook uses these three from the
  // callback thread for as long as the context is watching.
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> bundles;
  dir_.write("lib.js", "export const v = 'before';\n");
  BuildOptions options =
      bundleOf(dir_.write("app.js", "import { v } from './lib.js';\nconsole.log(v);\n"));
  options.plugins = {{"watch", [&](PluginBuild& build) {
                        build.onEnd([&](const BuildResult& result) -> MaybeError {
                          std::lock_guard lock(mutex);
                          // A build that fails without output leaves the last good bundle in
                          // place; the waiter is woken all the same and checks again.
                          if (!result.outputFiles.empty())
                            bundles.push_back(result.outputFiles[0].contents);
                          changed.notify_all();
                          return std::nullopt;
                        });
                      }}};
  auto context = Context::open(options);
  ASSERT_TRUE(context.ok()) << context.error().text();
  ASSERT_FALSE((*context)->watch());
  // Looks only at the newest bundle. The predicate is tested before the first wait, so a build
  // that finished earlier is not missed; after 30 seconds without a match the result is false.
  auto waitFor = [&](const std::string& text) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(30), [&] {
      return !bundles.empty() && bundles.back().find(text) != std::string::npos;
    });
  };
  // The first build comes from watch itself. Waiting for it before lib.js changes makes sure that
  // "after" can only come from a rebuild.
  ASSERT_TRUE(waitFor("before"));
  dir_.write("lib.js", "export const v = 'after';\n");
  ASSERT_TRUE(waitFor("after"));
  (*context)->dispose();
}

TEST_F(BundlerTest, ContextCreationFailureCarriesTheFirstMessage) {
  BuildOptions options = bundleOf(dir_.path() + "/app.js");
  options.loaders = {{"js", "ts"}};  // an extension must start with a dot
  auto context = Context::open(options);
  ASSERT_FALSE(context.ok());
  EXPECT_EQ(context.error().text(), "Invalid file extension: \"js\"");
}

// A stand-in for the service binary: a shell script.
std::string script(const TestScratchDir& dir, const std::string& body) {
  // Each call writes the same service.sh, so a directory holds one script at a time. The file is
  // run directly, which takes both the #! line and the execute permission set below.
  std::string path = dir.write("service.sh", "#!/bin/sh\n" + body + "\n");
  ::chmod(path.c_str(), 0755);
  return path;
}

Result<Value> ping(Service& service) {
  return service.call(Value::object().set("command", Value::string("ping")));
}

TEST_F(BundlerTest, AServiceThatStopsOrSpeaksNonsenseFailsCallsWithoutHanging) {
  struct Case {
    std::string body;
    std::string error;
  };
  // The scripts mimic the protocol: four bytes of length, lowest first, then that many bytes, with
  // the version as the first packet. '\003\000\000\000' announces the 3 bytes of 1.0 and
  // '\006\000\000\000' the 6 bytes of 0.28.2, while the letters garb of 'garbage!' read as a
  // length of 1651663207. exec sleep 60 keeps the pipe open, so those failures have to come from
  // the bytes and not from the end of the output.
  for (const Case& c : {
           Case{"exit 3", "esbuild service stopped unexpectedly: exit status 3"},
           Case{"printf '\\003\\000\\000\\000%s' 1.0; exec sleep 60",
                "esbuild service version mismatch: expected \"0.28.2\", got \"1.0\""},
           Case{"printf '\\006\\000\\000\\000%s\\003\\000\\000\\000zzz' 0.28.2; exec sleep 60",
                "esbuild service sent an invalid packet"},
           Case{"printf 'garbage!'; exec sleep 60", "esbuild service sent an invalid packet"},
           Case{"printf '\\006\\000\\000\\000%s' 0.28.2; kill -9 $$",
                "esbuild service stopped unexpectedly: signal: killed"},
       }) {
    auto service = Service::start(script(dir_, c.body));
    // Starting succeeds even for a script that exits at once or sends a wrong version; the trouble
    // shows in the first call.
    ASSERT_TRUE(service.ok()) << service.error().text();
    auto response = ping(**service);
    ASSERT_FALSE(response.ok()) << c.body;
    EXPECT_NE(response.error().text().find(c.error), std::string::npos) << response.error().text();
    EXPECT_FALSE(ping(**service).ok());  // and every later call
  }
}

// The child's exec error has to reach the caller of start, with the path and the system's reason
// in its text.
TEST_F(BundlerTest, AMissingServiceBinaryFailsToStart) {
  auto service = Service::start(dir_.path() + "/none");
  // Under valgrind a failed exec shows only as a child that exits with 127.
  if (service.ok()) GTEST_SKIP() << "this process cannot see exec failures";
  EXPECT_EQ(service.error().text(),
            "start esbuild: fork/exec " + dir_.path() + "/none: No such file or directory");
}

}  // namespace
}  // namespace qv::bundler
