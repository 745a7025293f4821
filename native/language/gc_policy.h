// Garbage-collection pacing for the compiler service.
#pragma once

#include <quickjs.h>

namespace qv {

// Sets how much the compiler's heap may grow before the engine collects.
class GcPolicy {
 public:
  explicit GcPolicy(JSRuntime* rt);
};

}  // namespace qv
