#include "testing/test_batch.h"

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <variant>

#include "base/embedded.h"
#include "base/path.h"
#include "base/text.h"
#include "bundler/client.h"
#include "bundler/metafile.h"
#include "platform/sha256.h"
#include "platform/system.h"
#include "program/program.h"
#include "testing/entry_inputs.h"
#include "testing/test_file_cache.h"

namespace qv {

namespace {

constexpr std::string_view kTestModule = "qv:test";

// Output names: "<prefix><entry index>.js" in the working directory, where
// nothing is written. Source maps name their sources relative to the outputs,
// and so relative to the working directory, as a single build's do. An input
// of the same name would fail the batch, and its files would be built alone.
constexpr std::string_view kOutputPrefix = "qv-test-entry-";

// Whether a file of a build (by its metadata's inputs) requires "qv:test"
// rather than importing it: a require needs the module bundled in.
bool requiresTestModule(const std::vector<bundler::MetafileInput>& inputs) {
  for (const bundler::MetafileInput& input : inputs) {
    for (const bundler::MetafileImport& import : input.imports) {
      if (import.path == kTestModule && import.kind != "import-statement" &&
          import.kind != "dynamic-import")
        return true;
    }
  }
  return false;
}

std::string aliasKey(const bundler::BuildOptions& options) {
  std::string key;
  for (const auto& [name, path] : options.aliases) key += name + '\0' + path + '\0';
  return key;
}

}  // namespace

// Files that one build can bundle: those with the same module aliases.
struct TestBatch::Group {
  bundler::BuildOptions options;                // of the first file; its entry points are replaced
  std::vector<std::string> entries;             // each file's absolute path once, in file order
  std::vector<std::vector<size_t>> entryFiles;  // by entry: the indexes of the files that name it
  std::map<std::string, size_t> entryIndex;     // by path
};

// Makes each file of the entry a batched program.
void TestBatch::batchEntry(const Group& group, size_t entry, Program code, bool compiled) {
  for (size_t file : group.entryFiles[entry])
    programs_[file] = BatchedTest{group.entries[entry], code, compiled, ""};
}

// Hands out the files of the entry, whose programs are ready.
void TestBatch::publishEntry(const Group& group, size_t entry) {
  for (size_t file : group.entryFiles[entry]) ready_.publish(file);
}

// Builds the files of the group that the cache does not hold, in one build:
// every file an entry point of its own, named by its position, with
// "qv:test" left out. Each output carries all the code its file runs, and is
// what a build of the file alone would give. The files are handed out as
// soon as the build ends; their fingerprints are taken after.
void TestBatch::buildMissing(const Group& group, std::vector<Missing> missing) {
  bundler::BuildOptions options = group.options;
  options.entryPoints.clear();
  options.entryNames.clear();
  std::vector<std::string> outputNames;  // by missing file, as the metafile names them
  for (size_t i = 0; i < missing.size(); i++) {
    options.entryPoints.push_back(group.entries[missing[i].entry]);
    options.entryNames.push_back(std::string(kOutputPrefix) + std::to_string(i));
    outputNames.push_back(options.entryNames.back() + ".js");
  }
  // Each engine imports its precompiled "qv:test"; the bundler asks nothing about it.
  options.plugins = {builtinModulesPluginWithout(kTestModule)};
  options.metafile = true;
  if (bundler::startService()) return;
  // What the lookups saw is no fact of this build: its start and its
  // fingerprints look again.
  disk_.forget();
  BuildStart buildStart = TestFileCache::beginBuild(options, disk_);
  // The fingerprints digest every input next.
  auto result = bundler::build(options, loadDigestLibrary);
  disk_.forget();
  if (!result || !result->errors.empty()) return;
  std::optional<bundler::Metafile> metafile = bundler::readMetafile(result->metafile);
  if (!metafile) return;
  // The contents move out; the fingerprints need only the result's paths.
  std::map<std::string, std::string> outputs;
  for (bundler::OutputFile& file : result->outputFiles)
    outputs[file.path] = std::move(file.contents);
  EntryInputs entryInputs(std::move(*metafile));
  struct Batched {
    size_t missing;
    std::vector<bundler::MetafileInput> inputs;
    std::string sourceMap;
  };
  std::vector<Batched> batched;
  for (size_t i = 0; i < missing.size(); i++) {
    auto output = outputs.find(joinPath(options.workingDir, outputNames[i]));
    std::optional<std::vector<bundler::MetafileInput>> inputs = entryInputs.of(outputNames[i]);
    if (output == outputs.end() || !inputs || requiresTestModule(*inputs)) continue;
    Program code = bundlerProgram(std::move(output->second));
    batched.push_back({i, std::move(*inputs), code.sourceMap});
    batchEntry(group, missing[i].entry, std::move(code), false);
    publishEntry(group, missing[i].entry);
  }
  for (Batched& entry : batched) {
    Missing& file = missing[entry.missing];
    std::optional<InputFingerprint> fingerprint =
        file.cache.fingerprint(*result, entry.inputs, buildStart);
    if (fingerprint) {
      built_.push_back({std::move(file.cache), std::move(*fingerprint),
                        group.entryFiles[file.entry].front(), std::move(entry.sourceMap)});
    }
  }
}

// Takes the group's files from the cache, handing each out at once; returns the rest.
std::vector<TestBatch::Missing> TestBatch::lookUpGroup(Group& group) {
  std::vector<Missing> missing;
  for (size_t entry = 0; entry < group.entries.size(); entry++) {
    TestFileCache cache = TestFileCache::open(group.options, group.entries[entry], disk_);
    if (std::optional<Program> cached = cache.lookup()) {
      batchEntry(group, entry, std::move(*cached), true);
      publishEntry(group, entry);
      continue;
    }
    // The bundler gets ready while the other files are looked up.
    if (missing.empty()) (void)bundler::startService();
    missing.push_back({entry, std::move(cache)});
  }
  return missing;
}

TestBatch::TestBatch(std::vector<std::string> files, bool inOrder)
    : files_(std::move(files)),
      programs_(files_.size()),
      ready_(files_.size(), inOrder),
      disk_(systemDisk()),
      preparing_([this] { prepare(); }) {}

void TestBatch::prepare() {
  // Whatever stops the preparation short, every file runs: as it is by then.
  struct PublishAll {
    TestBatch& batch;
    ~PublishAll() {
      batch.markLookedUp();
      batch.ready_.publishAll();
    }
  } publishAll{*this};
  std::map<std::string, Group> groups;
  ConfigFinder configs;
  for (size_t i = 0; i < files_.size(); i++) {
    auto options = buildOptions(files_[i], "", false, &configs);
    if (!options) {
      programs_[i] = FailedTest{options.error()};
      ready_.publish(i);
      continue;
    }
    auto absolutePath = platform::absolutePath(files_[i]);
    if (!absolutePath) continue;
    std::string absolute = std::move(*absolutePath);
    // The entry names the file in a JSON string, which holds only UTF-8; the
    // bundler reads a "*" in an entry point as a glob pattern.
    if (!isValidUtf8(absolute) || absolute.find('*') != std::string::npos) continue;
    Group& group = groups[aliasKey(*options)];
    if (group.entries.empty()) group.options = std::move(*options);
    auto [at, added] = group.entryIndex.try_emplace(absolute, group.entries.size());
    if (added) {
      group.entries.push_back(absolute);
      group.entryFiles.emplace_back();
    }
    group.entryFiles[at->second].push_back(i);
  }
  auto workingDir = platform::absolutePath(".");
  if (!workingDir) return;
  std::vector<std::pair<Group*, std::vector<Missing>>> builds;
  for (auto& [key, group] : groups) {
    // Outputs are named in the working directory, where nothing is written.
    group.options.outdir = *workingDir;
    group.options.workingDir = *workingDir;
    group.options.external = {std::string(kTestModule)};
    group.options.plugins.clear();
    std::vector<Missing> missing = lookUpGroup(group);
    if (!missing.empty()) builds.emplace_back(&group, std::move(missing));
  }
  markLookedUp();
  for (auto& [group, missing] : builds) buildMissing(*group, std::move(missing));
}

void TestBatch::markLookedUp() {
  {
    std::lock_guard lock(lookupsMutex_);
    lookedUp_ = true;
  }
  lookupsDone_.notify_all();
}

void TestBatch::awaitLookups() {
  std::unique_lock lock(lookupsMutex_);
  lookupsDone_.wait(lock, [this] { return lookedUp_; });
}

void TestBatch::keep() {
  if (preparing_.joinable()) preparing_.join();
  bool written = false;
  for (Built& built : built_) {
    std::string& module = std::get<BatchedTest>(programs_[built.file]).newlyCompiled;
    if (module.empty()) continue;
    written |= built.cache.write(built.fingerprint, std::move(module), built.sourceMap);
  }
  if (written) built_.front().cache.prune();
}

BatchedSession batchedSession(BatchedTest& program) {
  const std::string& absoluteFile = program.absolutePath;
  std::string literal =
      nlohmann::json(absoluteFile).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  BatchedSession session;
  // The entry's name only has to differ from the file's, which its bundle keeps.
  session.entryName = absoluteFile + "#qv-test";
  session.entry.text = "import " + literal + "; import { runTests } from '" +
                       std::string(kTestModule) + "'; await runTests();";
  session.entry.sourceMap = std::move(program.code.sourceMap);
  session.modules[absoluteFile] = {std::move(program.code.text), program.compiled,
                                   program.compiled ? nullptr : &program.newlyCompiled, ""};
  session.modules[std::string(kTestModule)] = {
      std::string(requireEmbeddedFile("modules/test.js.bytecode")), true, nullptr, ""};
  return session;
}

}  // namespace qv
