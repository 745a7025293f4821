#include "language/gc_policy.h"

namespace qv {

namespace {

// Loading the compiler alone allocates tens of megabytes that stay alive:
// collecting before that is wasted work.
constexpr std::size_t kFirstCollection = std::size_t{64} << 20;

// After a collection the heap may grow to this multiple of what survived; the
// engine alone allows one and a half. Measured on rxjs' sources: 3 takes the
// check to about 0.9 of the engine's time for 240 instead of 160 MiB at peak;
// 5 is no faster, 2 peaks at 190 MiB and is a few per cent slower than 3.
constexpr std::size_t kGrowthFactor = 3;

}  // namespace

GcPolicy::GcPolicy(JSRuntime* rt) : rt_(rt), threshold_(kFirstCollection) {
  JS_SetGCThreshold(rt_, threshold_);
  JS_SetInterruptHandler(rt_, &GcPolicy::onInterrupt, this);
}

GcPolicy::~GcPolicy() { JS_SetInterruptHandler(rt_, nullptr, nullptr); }

// The engine has no hook after a collection, but it polls this handler every
// few thousand calls and loop iterations, which is soon enough: a collection
// shows as a threshold that the policy did not set, one and a half times the
// size that survived, and the policy raises it at once.
int GcPolicy::onInterrupt(JSRuntime* rt, void* opaque) {
  auto* policy = static_cast<GcPolicy*>(opaque);
  std::size_t threshold = JS_GetGCThreshold(rt);
  if (threshold != policy->threshold_) {
    std::size_t survived = threshold / 3 * 2;
    policy->threshold_ = survived * kGrowthFactor;
    JS_SetGCThreshold(rt, policy->threshold_);
  }
  return 0;
}

}  // namespace qv
