// Transformed TypeScript kept in the user cache. An entry holds everything
// the output depends on (the bundler's version, the transform options and the
// source) in front of the output, and is used only when all of it matches, so
// a rerun of an unchanged file needs no bundler process and an edited file can
// never meet a stale entry. Entries are named by a hash of that key; two keys
// with one name simply take turns.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "bundler/client.h"
#include "platform/disk.h"

namespace qv {

class TransformCache {
 public:
  // The cache under the user's cache directory, reached through disk;
  // inactive when there is none.
  static TransformCache open(Disk& disk = systemDisk());

  // The cached output for source under options, if there is one.
  std::optional<std::string> lookup(std::string_view source,
                                    const bundler::TransformOptions& options) const;

  // Records output. Failures are ignored: the cache only saves time.
  void store(std::string_view source, const bundler::TransformOptions& options,
             std::string_view output) const;

 private:
  TransformCache(Disk& disk, std::string directory)
      : disk_(&disk), directory_(std::move(directory)) {}

  Disk* disk_;
  std::string directory_;  // empty: inactive
};

}  // namespace qv
