// The settings every engine runtime of qv shares.
#pragma once

#include <quickjs.h>

namespace qv {

// A new engine runtime with the script runtime's settings: no memory limit,
// and a native stack limit below what the calling thread has left, so deep
// recursion throws instead of overflowing. Null when it cannot be created.
JSRuntime* newScriptRuntime();

}  // namespace qv
