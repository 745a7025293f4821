#include "language/gc_policy.h"

#include <gtest/gtest.h>

#include <string_view>

#include "engine/runtime.h"

namespace qv {
namespace {

TEST(GcPolicy, AfterACollectionTheHeapMayGrowToThreeTimesWhatSurvived) {
  RuntimeOwner rt(JS_NewRuntime());
  ContextOwner ctx(JS_NewContext(rt.get()));
  {
    GcPolicy policy(rt.get());
    // About 13 MiB that stays alive, then enough cycles, which only a
    // collection frees, for several collections.
    std::string_view script =
        "globalThis.kept = Array.from({ length: 100000 }, (_, i) => ({ i }));"
        "for (let i = 0; i < 1500000; i++) { const cycle = { i }; cycle.self = cycle; }";
    JSValue result =
        JS_Eval(ctx.get(), script.data(), script.size(), "<test>", JS_EVAL_TYPE_GLOBAL);
    ASSERT_FALSE(JS_IsException(result));
    JS_FreeValue(ctx.get(), result);
  }
  JS_RunGC(rt.get());
  JSMemoryUsage usage;
  JS_ComputeMemoryUsage(rt.get(), &usage);
  double ratio = static_cast<double>(JS_GetGCThreshold(rt.get())) / usage.malloc_size;
  // The engine alone would leave one and a half times.
  EXPECT_GT(ratio, 2.5);
  EXPECT_LT(ratio, 3.5);
}

}  // namespace
}  // namespace qv
