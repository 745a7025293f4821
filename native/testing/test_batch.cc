#include "testing/test_batch.h"

#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <thread>
#include <variant>

#include "base/embedded.h"
#include "base/path.h"
#include "base/text.h"
#include "bundler/client.h"
#include "bundler/metafile.h"
#include "engine/module_compiler.h"
#include "platform/sha256.h"
#include "platform/system.h"
#include "program/bundle_cache.h"
#include "program/program.h"

namespace qv {

namespace {

constexpr std::string_view kTestModule = "qv:test";

// Output names: "<prefix><entry index>.js" in the working directory, where
// nothing is written. Source maps name their sources relative to the outputs,
// and so relative to the working directory, as a single build's do. An input
// of the same name would fail the batch, and its files would be built alone.
constexpr std::string_view kOutputPrefix = "qv-test-entry-";

constexpr std::string_view kChunkPrefix = "qv-chunk:";

// The cache keeps, for each entry, the module compiled and its bundle's source map.
std::string mapName(const std::string& output) { return output + ".map"; }

// An output as a program: from the cache, its code and the source map kept
// beside it; from a build, its text with the inline map taken off.
Program outputProgram(const std::map<std::string, std::string>& outputs, const std::string& path,
                      bool cached) {
  const std::string& contents = outputs.at(path);
  if (!cached) return bundlerProgram(contents);
  auto map = outputs.find(mapName(path));
  return {contents, map == outputs.end() ? "" : map->second};
}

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
  bundler::BuildOptions options;       // of the first file; its entry points are replaced
  std::vector<size_t> files;           // indexes into the file list
  std::vector<std::string> filePaths;  // by file: its absolute path
  std::vector<std::string> entries;    // each path once, in file order
  std::set<std::string> entrySet;
};

// The shared chunks among outputs (every module that is no entry's), by the
// name the entries import them by: the cached ones compiled, new ones as
// source text for compileChunks. None when one lies outside workingDir.
std::optional<std::vector<TestChunk>> TestBatch::chunksOf(
    const std::map<std::string, std::string>& outputs, const std::set<std::string>& entryOutputs,
    const std::string& workingDir, bool cached) {
  std::vector<TestChunk> chunks;
  for (const auto& [path, unused] : outputs) {
    if (!path.ends_with(".js") || entryOutputs.count(path)) continue;
    if (!path.starts_with(workingDir + "/")) return std::nullopt;
    Program program = outputProgram(outputs, path, cached);
    chunks.push_back({std::string(kChunkPrefix) + path.substr(workingDir.size()), path,
                      std::move(program.text), cached, std::move(program.sourceMap)});
  }
  return chunks;
}

// Compiles the chunks still in source text, those that compile.
void TestBatch::compileChunks(std::vector<TestChunk>& chunks) {
  std::optional<ModuleCompiler> compiler;
  for (TestChunk& chunk : chunks) {
    if (chunk.compiled) continue;
    if (!compiler) compiler.emplace();
    std::optional<std::string> bytecode = compiler->compile(chunk.name, chunk.code);
    if (!bytecode) continue;
    chunk.code = std::move(*bytecode);
    chunk.compiled = true;
  }
}

// The options of a group's build: every file an entry point of its own,
// named by its index, with "qv:test" left out and shared code split into chunks.
bundler::BuildOptions TestBatch::batchOptions(Group& group, const std::string& workingDir) {
  bundler::BuildOptions options = std::move(group.options);
  options.entryPoints = group.entries;
  options.entryNames.clear();
  for (size_t i = 0; i < group.entries.size(); i++) {
    options.entryNames.push_back(std::string(kOutputPrefix) + std::to_string(i));
  }
  options.outdir = workingDir;
  options.workingDir = workingDir;
  options.splitting = true;
  options.publicPath = std::string(kChunkPrefix);
  // Each engine imports its precompiled "qv:test"; the bundler asks nothing about it.
  options.external = {std::string(kTestModule)};
  options.plugins = {builtinModulesPluginWithout(kTestModule)};
  return options;
}

// A group's outputs from the bundle cache, their modules compiled.
std::optional<TestBatch::GroupOutputs> TestBatch::cachedOutputs(
    std::vector<bundler::OutputFile> files, const std::set<std::string>& entryOutputs,
    const std::string& workingDir) {
  GroupOutputs outputs;
  outputs.cached = true;
  for (bundler::OutputFile& file : files) outputs.files[file.path] = std::move(file.contents);
  std::optional<std::vector<TestChunk>> chunks =
      chunksOf(outputs.files, entryOutputs, workingDir, true);
  if (!chunks) return std::nullopt;
  outputs.chunks = std::move(*chunks);
  return outputs;
}

// A group's outputs from a new build, its shared chunks compiled and its
// fingerprint taken; none when the build fails or a file requires "qv:test".
std::optional<TestBatch::GroupOutputs> TestBatch::newOutputs(
    const BundleCache& cache, bundler::BuildOptions options,
    const std::set<std::string>& entryOutputs, const std::string& workingDir) {
  options.metafile = true;
  // The service gets ready while the build's start is taken.
  if (bundler::startService()) return std::nullopt;
  BuildStart buildStart = cache.beginBuild();
  // The build's fingerprint digests every input next.
  auto result = bundler::build(options, loadDigestLibrary);
  if (!result || !result->errors.empty()) return std::nullopt;
  GroupOutputs outputs;
  // The contents move out; the fingerprint needs only the result's paths.
  for (bundler::OutputFile& file : result->outputFiles)
    outputs.files[file.path] = std::move(file.contents);
  std::optional<std::vector<TestChunk>> chunks =
      chunksOf(outputs.files, entryOutputs, workingDir, false);
  if (!chunks) return std::nullopt;
  outputs.chunks = std::move(*chunks);
  // The shared chunks compile on a thread of their own while the build's
  // metadata is read and its fingerprint taken.
  std::jthread compiler;
  if (!outputs.chunks.empty())
    compiler = std::jthread([&outputs] { compileChunks(outputs.chunks); });
  std::optional<std::vector<bundler::MetafileInput>> inputs =
      bundler::readMetafileInputs(result->metafile);
  if (!inputs || requiresTestModule(*inputs)) return std::nullopt;
  outputs.fingerprint = cache.fingerprint(*result, *inputs, buildStart);
  return outputs;
}

// Makes each file of the group whose bundle is among the outputs a batched
// program. Returns, by entry, the first file that has it (SIZE_MAX: none).
std::vector<size_t> TestBatch::batchPrograms(
    const Group& group, const GroupOutputs& outputs, const std::vector<std::string>& outputNames,
    const std::shared_ptr<const std::vector<TestChunk>>& chunks) {
  std::map<std::string, size_t> entryIndex;
  for (size_t i = 0; i < group.entries.size(); i++) entryIndex.emplace(group.entries[i], i);
  std::vector<size_t> entryFiles(group.entries.size(), SIZE_MAX);
  for (size_t i = 0; i < group.files.size(); i++) {
    // entries holds each path once; files may name one path twice.
    size_t entry = entryIndex.at(group.filePaths[i]);
    if (!outputs.files.count(outputNames[entry])) continue;
    size_t file = group.files[i];
    programs_[file] = BatchedTest{group.filePaths[i],
                                  outputProgram(outputs.files, outputNames[entry], outputs.cached),
                                  outputs.cached, "", chunks};
    if (entryFiles[entry] == SIZE_MAX) entryFiles[entry] = file;
  }
  return entryFiles;
}

// Holds a new build for keep, when every entry has a file and every shared
// chunk compiled.
void TestBatch::keepLater(BundleCache cache, GroupOutputs& outputs, std::vector<size_t> entryFiles,
                          std::vector<std::string> outputNames,
                          const std::vector<TestChunk>& chunks) {
  if (!outputs.fingerprint) return;
  Built built{std::move(cache), std::move(*outputs.fingerprint), std::move(entryFiles), {}, {}, {}};
  for (size_t file : built.entryFiles) {
    if (file == SIZE_MAX) return;
    built.sourceMaps.push_back(std::get<BatchedTest>(programs_[file]).code.sourceMap);
  }
  for (const TestChunk& chunk : chunks) {
    if (!chunk.compiled) return;
    built.chunkOutputs.push_back({chunk.outputPath, chunk.code});
    built.chunkOutputs.push_back({mapName(chunk.outputPath), chunk.sourceMap});
  }
  built.outputNames = std::move(outputNames);
  built_.push_back(std::move(built));
}

// Builds one group, or takes it from the cache; fills the programs of its
// files, or leaves them separate.
void TestBatch::bundleGroup(Group& group) {
  auto workingDir = platform::absolutePath(".");
  if (!workingDir) return;
  bundler::BuildOptions options = batchOptions(group, *workingDir);
  BundleCache cache = BundleCache::open("compiled test", options, servedModules());
  std::vector<std::string> outputNames;
  for (size_t i = 0; i < group.entries.size(); i++) {
    outputNames.push_back(
        joinPath(*workingDir, std::string(kOutputPrefix) + std::to_string(i) + ".js"));
  }
  std::set<std::string> entryOutputs(outputNames.begin(), outputNames.end());
  std::optional<GroupOutputs> outputs;
  if (std::optional<std::vector<bundler::OutputFile>> files = cache.lookup())
    outputs = cachedOutputs(std::move(*files), entryOutputs, *workingDir);
  else
    outputs = newOutputs(cache, std::move(options), entryOutputs, *workingDir);
  if (!outputs) return;
  auto chunks = std::make_shared<const std::vector<TestChunk>>(std::move(outputs->chunks));
  std::vector<size_t> entryFiles = batchPrograms(group, *outputs, outputNames, chunks);
  keepLater(std::move(cache), *outputs, std::move(entryFiles), std::move(outputNames), *chunks);
}

TestBatch::TestBatch(const std::vector<std::string>& files) : programs_(files.size()) {
  std::map<std::string, Group> groups;
  ConfigFinder configs;
  for (size_t i = 0; i < files.size(); i++) {
    auto options = buildOptions(files[i], "", false, &configs);
    if (!options) {
      programs_[i] = FailedTest{options.error()};
      continue;
    }
    auto absolutePath = platform::absolutePath(files[i]);
    if (!absolutePath) continue;
    std::string absolute = std::move(*absolutePath);
    // The entry names the file in a JSON string, which holds only UTF-8; the
    // bundler reads a "*" in an entry point as a glob pattern.
    if (!isValidUtf8(absolute) || absolute.find('*') != std::string::npos) continue;
    Group& group = groups[aliasKey(*options)];
    if (group.files.empty()) group.options = std::move(*options);
    group.files.push_back(i);
    group.filePaths.push_back(absolute);
    if (group.entrySet.insert(absolute).second) group.entries.push_back(absolute);
  }
  for (auto& [key, group] : groups) bundleGroup(group);
}

void TestBatch::keep() {
  for (const Built& built : built_) {
    std::vector<bundler::OutputFile> outputs;
    for (size_t entry = 0; entry < built.entryFiles.size(); entry++) {
      std::string& module = std::get<BatchedTest>(programs_[built.entryFiles[entry]]).newlyCompiled;
      if (module.empty()) break;
      outputs.push_back({built.outputNames[entry], std::move(module)});
      outputs.push_back({mapName(built.outputNames[entry]), built.sourceMaps[entry]});
    }
    if (outputs.size() < 2 * built.entryFiles.size()) continue;
    outputs.insert(outputs.end(), built.chunkOutputs.begin(), built.chunkOutputs.end());
    built.cache.keep(built.fingerprint, outputs);
  }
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
  if (program.chunks) {
    for (const TestChunk& chunk : *program.chunks)
      session.modules[chunk.name] = {chunk.code, chunk.compiled, nullptr, chunk.sourceMap};
  }
  session.modules[std::string(kTestModule)] = {
      std::string(requireEmbeddedFile("modules/test.js.bytecode")), true, nullptr, ""};
  return session;
}

}  // namespace qv
