/*
 * Returns a view of a string literal, valid for the whole run.
 */
#include "bundler.h"

namespace qv {

std::string_view bundlerName() { return "esbuild 0.28.2"; }

}  // namespace qv
