/*
 * Stores a test file's module and source map as the two outputs of one bundle cache slot. A slot
 * opened for a file serves its lookup, fingerprint and write; beginBuild is called before a build,
 * and the start it returns goes into the fingerprints of that build's files.
 */
#include "testing/test_file_cache.h"

#include "program/program.h"

namespace qv {

namespace {

constexpr std::string_view kPurpose = "compiled test file";

// A slot for every test file of many suites: many small slots.
constexpr BundleShelf kTestFileShelf{"bundles/tests", 2048};

// The names of the slot's outputs: the module and its source map.
constexpr std::string_view kModule = "module";
constexpr std::string_view kSourceMap = "module.map";

// What qv serves, the same for every slot.
const ServedModules& served() {
  // Made at the first call, then shared by reference with each later one.
  static const ServedModules modules = servedModules();
  return modules;
}

}  // namespace

TestFileCache TestFileCache::open(bundler::BuildOptions options, const std::string& file,
                                  Disk& disk) {
  // Narrows the copied options to this file, so that whatever entry points the caller had set do
  // not matter to the slot.
  options.entryPoints = {file};
  options.entryNames.clear();
  return TestFileCache(
      BundleCache::open(std::string(kPurpose), options, served(), {}, disk, kTestFileShelf));
}

BuildStart TestFileCache::beginBuild(const bundler::BuildOptions& options, Disk& disk) {
  // Unlike open, this leaves the entry points as given: the start belongs to the whole build.
  return BundleCache::open(std::string(kPurpose), options, served(), {}, disk, kTestFileShelf)
      .beginBuild();
}

std::optional<Program> TestFileCache::lookup() const {
  std::optional<std::vector<bundler::OutputFile>> outputs = cache_.lookup();
  // The order counts as well: write puts the module first and the map second, and any other shape
  // is a miss.
  if (!outputs || outputs->size() != 2 || (*outputs)[0].path != kModule ||
      (*outputs)[1].path != kSourceMap)
    return std::nullopt;
  return Program{std::move((*outputs)[0].contents), std::move((*outputs)[1].contents)};
}

std::optional<InputFingerprint> TestFileCache::fingerprint(
    const bundler::BuildResult& result, const std::vector<bundler::MetafileInput>& inputs,
    const BuildStart& start) const {
  return cache_.fingerprint(result, inputs, start);
}

bool TestFileCache::write(const InputFingerprint& fingerprint, std::string module,
                          const std::string& sourceMap) const {
  return cache_.write(fingerprint, {{std::string(kModule), std::move(module)},
                                    {std::string(kSourceMap), sourceMap}});
}

}  // namespace qv
