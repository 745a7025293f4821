// Globals defined on first use: until a script reads or assigns one, it is an
// accessor whose getter has the global's group of scripts loaded and puts a
// plain data property (writable, configurable, not enumerable) in its place.
#pragma once

#include <quickjs.h>

#include <span>

namespace qv {

// A lazily defined global and the group (the embedded script) that defines it.
struct LazyGlobal {
  const char* name;
  const char* group;
};

// An accessor on the global object for every global of table; the getter
// takes the value from load(group)[name]. Returns JS_EXCEPTION on failure.
JSValue defineLazyGlobals(JSContext* ctx, std::span<const LazyGlobal> table, JSValueConst load);

}  // namespace qv
