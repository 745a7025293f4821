#include "testing/test_file_cache.h"

#include <map>
#include <set>

#include "base/path.h"
#include "program/program.h"

namespace qv {

namespace {

constexpr std::string_view kPurpose = "compiled test file";

// A slot for every test file of many suites: many small slots.
constexpr BundleShelf kTestFileShelf{"bundles/tests", 2048};

}  // namespace

TestFileCache TestFileCache::open(bundler::BuildOptions options, const std::string& file) {
  options.entryPoints = {file};
  options.entryNames.clear();
  std::string workingDir = options.workingDir;
  return TestFileCache(BundleCache::open(std::string(kPurpose), options, servedModules(), {},
                                         systemDisk(), kTestFileShelf),
                       std::move(workingDir));
}

BuildStart TestFileCache::beginBuild(const bundler::BuildOptions& options) {
  return BundleCache::open(std::string(kPurpose), options, servedModules(), {}, systemDisk(),
                           kTestFileShelf)
      .beginBuild();
}

// Where the slot keeps the file's module, among the chunks' outputs.
std::string TestFileCache::moduleName() const { return joinPath(workingDir_, "qv-test-file.js"); }

std::optional<TestFileCache::Entry> TestFileCache::lookup() const {
  std::optional<std::vector<bundler::OutputFile>> files = cache_.lookup();
  if (!files) return std::nullopt;
  std::map<std::string, std::string> outputs;
  for (bundler::OutputFile& file : *files) outputs[file.path] = std::move(file.contents);
  std::string module = moduleName();
  if (!outputs.count(module)) return std::nullopt;
  std::optional<std::vector<TestChunk>> chunks = chunksOf(outputs, {module}, workingDir_, true);
  if (!chunks) return std::nullopt;
  return Entry{outputProgram(outputs, module, true), std::move(*chunks)};
}

std::optional<InputFingerprint> TestFileCache::fingerprint(const bundler::BuildResult& result,
                                                           const EntryFootprint& footprint,
                                                           const BuildStart& start) const {
  return cache_.fingerprint(result, footprint.inputs, start);
}

bool TestFileCache::write(const InputFingerprint& fingerprint, std::string module,
                          const std::string& sourceMap,
                          const std::vector<const TestChunk*>& chunks) const {
  std::string name = moduleName();
  std::vector<bundler::OutputFile> outputs = {{name, std::move(module)},
                                              {mapName(name), sourceMap}};
  for (const TestChunk* chunk : chunks) {
    outputs.push_back({chunk->outputPath, chunk->code});
    outputs.push_back({mapName(chunk->outputPath), chunk->sourceMap});
  }
  return cache_.write(fingerprint, outputs);
}

}  // namespace qv
