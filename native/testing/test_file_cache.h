// The bundle cache's slots for test files, one per file: the file's module
// compiled and its source map. A slot is kept with the fingerprint of the
// inputs that the file reaches, taken from the build of many files, so that
// an edit builds again only the files it can change.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "bundler/client.h"
#include "engine/session.h"
#include "program/bundle_cache.h"
#include "program/input_fingerprint.h"

namespace qv {

class TestFileCache {
 public:
  // The slot of file (absolute) built with options, which name the build's
  // working directory; their entry points are replaced by file. The slot and
  // the files its fingerprints follow are reached through disk.
  static TestFileCache open(bundler::BuildOptions options, const std::string& file, Disk& disk);

  // What to take just before a build of options, for the fingerprints of its files.
  static BuildStart beginBuild(const bundler::BuildOptions& options, Disk& disk);

  // The file's module compiled, with its source map, when the slot holds an
  // entry whose facts all hold.
  std::optional<Program> lookup() const;

  // The fingerprint of the file, built in a build (that began at start)
  // where it reached inputs; nullopt when it may not be kept.
  std::optional<InputFingerprint> fingerprint(const bundler::BuildResult& result,
                                              const std::vector<bundler::MetafileInput>& inputs,
                                              const BuildStart& start) const;

  // Writes the file's compiled module with its source map under
  // fingerprint; false when not written. Failures are ignored otherwise.
  bool write(const InputFingerprint& fingerprint, std::string module,
             const std::string& sourceMap) const;

  // Keeps the shelf of every test file's slot within its size; once after writing.
  void prune() const { cache_.prune(); }

 private:
  explicit TestFileCache(BundleCache cache) : cache_(std::move(cache)) {}

  BundleCache cache_;
};

}  // namespace qv
