// Client of the esbuild service: builds, transforms and incremental contexts.
#pragma once

#include <string_view>

namespace qv {

// Name and version of the transpiler-bundler, as doctor shows it.
std::string_view bundlerName();

}  // namespace qv
