#include "testing/test_batch.h"

#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <thread>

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
  bundler::BuildOptions options;     // of the first file; its entry points are replaced
  std::vector<size_t> files;         // indexes into the file list
  std::vector<std::string> entries;  // each path once, in file order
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

// Builds one group; fills the programs of its files, or leaves them kSeparate.
void TestBatch::bundleGroup(Group& group) {
  bundler::BuildOptions options = std::move(group.options);
  options.entryPoints = group.entries;
  options.entryNames.clear();
  for (size_t i = 0; i < group.entries.size(); i++) {
    options.entryNames.push_back(std::string(kOutputPrefix) + std::to_string(i));
  }
  auto workingDir = platform::absolutePath(".");
  if (!workingDir) return;
  options.outdir = *workingDir;
  options.workingDir = *workingDir;
  options.splitting = true;
  options.publicPath = std::string(kChunkPrefix);
  // Each engine imports its precompiled "qv:test"; the bundler asks nothing about it.
  options.external = {std::string(kTestModule)};
  options.plugins = {builtinModulesPluginWithout(kTestModule)};
  BundleCache cache = BundleCache::open("compiled test", options, servedModules());
  std::vector<std::string> outputNames;
  for (size_t i = 0; i < group.entries.size(); i++) {
    outputNames.push_back(
        joinPath(*workingDir, std::string(kOutputPrefix) + std::to_string(i) + ".js"));
  }
  std::set<std::string> entryOutputs(outputNames.begin(), outputNames.end());
  std::map<std::string, std::string> outputs;
  std::optional<std::vector<TestChunk>> chunks;
  std::optional<InputFingerprint> fingerprint;
  bool cached = false;
  if (std::optional<std::vector<bundler::OutputFile>> files = cache.lookup()) {
    cached = true;
    for (bundler::OutputFile& file : *files) outputs[file.path] = std::move(file.contents);
    chunks = chunksOf(outputs, entryOutputs, *workingDir, true);
    if (!chunks) return;
  } else {
    options.metafile = true;
    // The service gets ready while the build's start is taken.
    if (bundler::startService()) return;
    BuildStart buildStart = cache.beginBuild();
    // The build's fingerprint digests every input next.
    auto result = bundler::build(options, loadDigestLibrary);
    if (!result || !result->errors.empty()) return;
    // The contents move out; the fingerprint needs only the result's paths.
    for (bundler::OutputFile& file : result->outputFiles)
      outputs[file.path] = std::move(file.contents);
    chunks = chunksOf(outputs, entryOutputs, *workingDir, false);
    if (!chunks) return;
    // The shared chunks compile on a thread of their own while the build's
    // metadata is read and its fingerprint taken.
    std::jthread compiler;
    if (!chunks->empty()) compiler = std::jthread([&chunks] { compileChunks(*chunks); });
    std::optional<std::vector<bundler::MetafileInput>> inputs =
        bundler::readMetafileInputs(result->metafile);
    if (!inputs || requiresTestModule(*inputs)) return;
    fingerprint = cache.fingerprint(*result, *inputs, buildStart);
  }

  auto sharedChunks = std::make_shared<const std::vector<TestChunk>>(std::move(*chunks));
  std::map<std::string, size_t> entryIndex;
  for (size_t i = 0; i < group.entries.size(); i++) entryIndex.emplace(group.entries[i], i);
  Built built{
      std::move(cache), {}, std::vector<size_t>(group.entries.size(), SIZE_MAX), {}, {}, {}};
  for (size_t file : group.files) {
    // entries holds each path once; files may name one path twice.
    size_t entry = entryIndex.at(programs_[file].absolutePath);
    auto output = outputs.find(outputNames[entry]);
    if (output == outputs.end()) continue;
    TestProgram& program = programs_[file];
    program.kind = TestProgram::Kind::kBatched;
    program.compiled = cached;
    program.code = outputProgram(outputs, outputNames[entry], cached);
    program.chunks = sharedChunks;
    if (built.entryFiles[entry] == SIZE_MAX) built.entryFiles[entry] = file;
  }
  if (!fingerprint) return;
  built.fingerprint = std::move(*fingerprint);
  for (size_t file : built.entryFiles) {
    if (file == SIZE_MAX) return;
    built.sourceMaps.push_back(programs_[file].code.sourceMap);
  }
  for (const TestChunk& chunk : *sharedChunks) {
    if (!chunk.compiled) return;
    built.chunkOutputs.push_back({chunk.outputPath, chunk.code});
    built.chunkOutputs.push_back({mapName(chunk.outputPath), chunk.sourceMap});
  }
  built.outputNames = std::move(outputNames);
  built_.push_back(std::move(built));
}

TestBatch::TestBatch(const std::vector<std::string>& files) : programs_(files.size()) {
  std::map<std::string, Group> groups;
  ConfigFinder configs;
  for (size_t i = 0; i < files.size(); i++) {
    auto options = buildOptions(files[i], "", false, &configs);
    if (!options) {
      programs_[i].kind = TestProgram::Kind::kFailed;
      programs_[i].error = options.error();
      continue;
    }
    auto absolutePath = platform::absolutePath(files[i]);
    if (!absolutePath) continue;
    std::string absolute = std::move(*absolutePath);
    // The entry names the file in a JSON string, which holds only UTF-8; the
    // bundler reads a "*" in an entry point as a glob pattern.
    if (!isValidUtf8(absolute) || absolute.find('*') != std::string::npos) continue;
    programs_[i].absolutePath = absolute;
    Group& group = groups[aliasKey(*options)];
    if (group.files.empty()) group.options = std::move(*options);
    group.files.push_back(i);
    if (group.entrySet.insert(absolute).second) group.entries.push_back(absolute);
  }
  for (auto& [key, group] : groups) bundleGroup(group);
}

void TestBatch::keep() {
  for (const Built& built : built_) {
    std::vector<bundler::OutputFile> outputs;
    for (size_t entry = 0; entry < built.entryFiles.size(); entry++) {
      std::string& module = programs_[built.entryFiles[entry]].newlyCompiled;
      if (module.empty()) break;
      outputs.push_back({built.outputNames[entry], std::move(module)});
      outputs.push_back({mapName(built.outputNames[entry]), built.sourceMaps[entry]});
    }
    if (outputs.size() < 2 * built.entryFiles.size()) continue;
    outputs.insert(outputs.end(), built.chunkOutputs.begin(), built.chunkOutputs.end());
    built.cache.keep(built.fingerprint, outputs);
  }
}

BatchedSession batchedSession(TestProgram& program) {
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
