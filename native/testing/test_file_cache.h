// The bundle cache's slots for test files, one per file: the file's module
// compiled, its source map, and the shared chunks that its module loads,
// compiled. A slot is kept with the fingerprint of the inputs that the file
// reaches, taken from the build of many files, so that an edit builds again
// only the files it can change.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "bundler/client.h"
#include "engine/session.h"
#include "program/bundle_cache.h"
#include "program/input_fingerprint.h"
#include "testing/entry_footprint.h"
#include "testing/test_chunks.h"

namespace qv {

class TestFileCache {
 public:
  // The slot of file (absolute) built with options, which name the build's
  // working directory; their entry points are replaced by file.
  static TestFileCache open(bundler::BuildOptions options, const std::string& file);

  // What to take just before a build of options, for the fingerprints of its files.
  static BuildStart beginBuild(const bundler::BuildOptions& options);

  struct Entry {
    Program module;  // compiled, with its source map
    std::vector<TestChunk> chunks;
  };
  // The slot's entry, when it holds one whose facts all hold.
  std::optional<Entry> lookup() const;

  // The fingerprint of the file, built in a build (that began at start)
  // whose footprint of the file is given; nullopt when it may not be kept.
  std::optional<InputFingerprint> fingerprint(const bundler::BuildResult& result,
                                              const EntryFootprint& footprint,
                                              const BuildStart& start) const;

  // Writes the file's compiled module with its source map and chunks under
  // fingerprint; false when not written. Failures are ignored otherwise.
  bool write(const InputFingerprint& fingerprint, std::string module, const std::string& sourceMap,
             const std::vector<const TestChunk*>& chunks) const;

  // Keeps the shelf of every test file's slot within its size; once after writing.
  void prune() const { cache_.prune(); }

 private:
  TestFileCache(BundleCache cache, std::string workingDir)
      : cache_(std::move(cache)), workingDir_(std::move(workingDir)) {}
  std::string moduleName() const;

  BundleCache cache_;
  std::string workingDir_;
};

}  // namespace qv
