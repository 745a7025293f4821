#include "engine/runtime.h"

#include "platform/stack.h"

namespace qv {

namespace {

// Native stack kept free below the engine's limit, as a share of what the
// thread has left: frames between two of the engine's checks, and sanitizers.
constexpr std::size_t kStackReserveDivisor = 4;

}  // namespace

JSRuntime* newScriptRuntime() {
  JSRuntime* rt = JS_NewRuntime();
  if (!rt) return nullptr;
  if (std::size_t room = platform::stackRoom()) {
    JS_SetMaxStackSize(rt, room - room / kStackReserveDivisor);
  }
  JS_SetMemoryLimit(rt, 0);
  return rt;
}

}  // namespace qv
