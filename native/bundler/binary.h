// The bundler's executable: built into qv and copied out to be run.
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"

namespace qv {

// A runnable copy of the embedded esbuild binary. It is kept under
// "<cache>/qv-runtime/bin", named by version and digest, and written (and its
// digest checked) only when it is missing or has the wrong size. Without a
// user cache directory, or with one that cannot take the copy, the copy goes
// into a private temporary directory (mode 0700), which this object removes
// when it goes away: a service already started from the copy keeps running.
class EsbuildBinary {
 public:
  static Result<EsbuildBinary> materialise();

  EsbuildBinary(EsbuildBinary&& other) noexcept;
  EsbuildBinary& operator=(EsbuildBinary&&) = delete;
  ~EsbuildBinary();

  const std::string& path() const { return path_; }

 private:
  EsbuildBinary(std::string path, std::string privateDir)
      : path_(std::move(path)), privateDir_(std::move(privateDir)) {}

  std::string path_;
  std::string privateDir_;  // empty when the copy lives in the user cache
};

// Path where cacheDir keeps the binary: "<cacheDir>/qv-runtime/bin/esbuild-<version>-<16 hex>".
std::string esbuildBinaryPathIn(const std::string& cacheDir);

}  // namespace qv
