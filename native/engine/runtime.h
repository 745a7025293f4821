// The settings every engine runtime of qv shares.
#pragma once

#include <quickjs.h>

#include <memory>

namespace qv {

// A new engine runtime with the script runtime's settings: no memory limit,
// and a native stack limit below what the calling thread has left, so deep
// recursion throws instead of overflowing. Null when it cannot be created.
JSRuntime* newScriptRuntime();

// Owners of a runtime and a context; a context must be freed before its runtime.
struct RuntimeDeleter {
  void operator()(JSRuntime* rt) const { JS_FreeRuntime(rt); }
};
struct ContextDeleter {
  void operator()(JSContext* ctx) const { JS_FreeContext(ctx); }
};
using RuntimeOwner = std::unique_ptr<JSRuntime, RuntimeDeleter>;
using ContextOwner = std::unique_ptr<JSContext, ContextDeleter>;

}  // namespace qv
