// The bundler's executable: built into qv and copied once into the user cache.
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"

namespace qv {

// Path of a runnable copy of the embedded esbuild binary under
// "<cache>/qv-runtime/bin", named by version and digest. The copy is written
// (and its digest checked) only when it is missing or has the wrong size.
Result<std::string> esbuildBinaryPath();

// Path where cacheDir keeps the binary: "<cacheDir>/qv-runtime/bin/esbuild-<version>-<16 hex>".
std::string esbuildBinaryPathIn(const std::string& cacheDir);

}  // namespace qv
