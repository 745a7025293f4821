// Bundles kept in the user cache, so that a rerun of an unchanged program or
// test suite needs no bundler process. An entry holds its key (qv's build, the
// bundler's version, what the build is for and every build option), the
// fingerprint of the files the build read and consulted, and the output. It is
// used only when the key matches and every fact of the fingerprint still
// holds; a build whose output may depend on anything else is not kept.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bundler/client.h"
#include "bundler/metafile.h"
#include "platform/disk.h"
#include "program/input_fingerprint.h"

namespace qv {

// A folder of the cache's directory and the most slots it keeps; beyond
// them, the longest unwritten go.
struct BundleShelf {
  std::string_view folder;
  size_t capacity;
};
// Whole programs and suites: few slots, each large.
inline constexpr BundleShelf kProgramShelf{"bundles", 32};

class BundleCache {
 public:
  // The cache slot of a build with options, under the user's cache directory;
  // inactive when there is none. purpose tells builds with equal options apart
  // that differ in what qv's plugin does, or in the command line given.
  // options must name the working directory. namedFiles adds to the absolute
  // entry points and alias targets of options the files that qv's plugin
  // names to the bundler. The slot, and the files its fingerprints follow,
  // are reached through disk; it lies on shelf.
  static BundleCache open(const std::string& purpose, const bundler::BuildOptions& options,
                          ServedModules served, std::vector<std::string> namedFiles = {},
                          Disk& disk = systemDisk(), BundleShelf shelf = kProgramShelf);

  // The cached output files, when the slot holds a whole entry whose facts all hold.
  std::optional<std::vector<bundler::OutputFile>> lookup() const;

  // What to take just before the build whose output store may keep.
  BuildStart beginBuild() const;

  // Records the output of a build (made with the metafile requested) that
  // began at start, when the fingerprint allows it. Failures are ignored: the
  // cache only saves time.
  void store(const bundler::BuildResult& result, const BuildStart& start) const;

  // store in two steps, for outputs made from the build's: the fingerprint
  // of the build, taken as soon as it ends from the inputs of its metafile
  // (nullopt when it may not be kept), then the outputs to keep under it.
  std::optional<InputFingerprint> fingerprint(const bundler::BuildResult& result,
                                              const std::vector<bundler::MetafileInput>& inputs,
                                              const BuildStart& start) const;
  void keep(const InputFingerprint& fingerprint,
            const std::vector<bundler::OutputFile>& outputs) const;

  // keep in two steps, for many slots of one shelf written at once: write
  // each (false: not written), then prune the shelf once.
  bool write(const InputFingerprint& fingerprint,
             const std::vector<bundler::OutputFile>& outputs) const;
  void prune() const;

  // The directory of every slot.
  const std::string& directory() const { return directory_; }

 private:
  BundleCache(Disk& disk, std::string directory, size_t capacity, std::string key,
              std::string workingDir, ServedModules served, std::vector<std::string> namedFiles);
  std::string entryPath() const;

  Disk* disk_;
  std::string directory_;  // empty: inactive
  size_t capacity_;
  std::string key_;
  std::string workingDir_;
  ServedModules served_;
  std::vector<std::string> namedFiles_;
};

}  // namespace qv
