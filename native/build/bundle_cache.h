// Bundled programs kept in the user cache, so that a rerun of an unchanged
// program needs no bundler process. An entry holds its key (qv's build, the
// bundler's version, the entry as given and every build option), the
// fingerprint of the files the build read and consulted, and the output. It is
// used only when the key matches and every fact of the fingerprint still
// holds; a build whose output may depend on anything else is not kept.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "bundler/client.h"

namespace qv {

class BundleCache {
 public:
  // The cache slot of a build of entry (as given) with options, under the
  // user's cache directory; inactive when there is none. options must name
  // the working directory.
  static BundleCache open(const std::string& entry, const bundler::BuildOptions& options,
                          std::set<std::string> builtinInputs);

  // The cached output, when the slot holds a whole entry whose facts all hold.
  std::optional<std::string> lookup() const;

  // Records the output of a build (made with the metafile requested) that
  // started at buildStartNs, when the fingerprint allows it. Failures are
  // ignored: the cache only saves time.
  void store(const bundler::BuildResult& result, int64_t buildStartNs) const;

  // The directory of every slot.
  const std::string& directory() const { return directory_; }

 private:
  BundleCache(std::string directory, std::string key, std::string workingDir,
              std::set<std::string> builtinInputs);
  std::string entryPath() const;

  std::string directory_;  // empty: inactive
  std::string key_;
  std::string workingDir_;
  std::set<std::string> builtinInputs_;
};

}  // namespace qv
