// Garbage-collection pacing for the compiler service.
#pragma once

#include <quickjs.h>

#include <cstddef>

namespace qv {

// Lets the compiler's heap grow further between collections than the engine's
// own pacing does. The checker keeps most of what it allocates alive, so each
// collection frees little while marking everything: fewer collections save
// time at the price of a larger peak. Installed on one runtime for as long as
// the policy lives, which must end before the runtime's.
class GcPolicy {
 public:
  explicit GcPolicy(JSRuntime* rt);
  ~GcPolicy();
  GcPolicy(const GcPolicy&) = delete;
  GcPolicy& operator=(const GcPolicy&) = delete;

 private:
  static int onInterrupt(JSRuntime* rt, void* opaque);

  JSRuntime* rt_;
  std::size_t threshold_;
};

}  // namespace qv
