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

namespace qv {

class TransformCache {
 public:
  // The cache under the user's cache directory; inactive when there is none.
  static TransformCache open();

  // The cached output for source under options, if there is one.
  std::optional<std::string> lookup(std::string_view source,
                                    const bundler::TransformOptions& options) const;

  // Records output. Failures are ignored: the cache only saves time.
  void store(std::string_view source, const bundler::TransformOptions& options,
             std::string_view output) const;

 private:
  explicit TransformCache(std::string directory) : directory_(std::move(directory)) {}

  std::string directory_;
};

}  // namespace qv
