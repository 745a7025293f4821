#include "language/gc_policy.h"

#include <cstddef>

namespace qv {

namespace {

// Loading the compiler alone allocates tens of megabytes that stay alive:
// collecting before that is wasted work.
constexpr std::size_t kFirstCollection = std::size_t{64} << 20;

}  // namespace

GcPolicy::GcPolicy(JSRuntime* rt) { JS_SetGCThreshold(rt, kFirstCollection); }

}  // namespace qv
