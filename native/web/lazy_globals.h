// The web globals are defined on first use: until a script reads or assigns
// one, it is an accessor whose getter has the global's group of scripts
// loaded and puts a plain data property (writable, configurable, not
// enumerable) in its place.
#pragma once

#include <quickjs.h>

namespace qv::web {

// defineLazyGlobals(load): an accessor on the global object for every web
// global; the getter takes the value from load(group)[name].
JSValue defineLazyGlobals(JSContext* ctx, JSValueConst thisValue, JSValueConst* argv);

}  // namespace qv::web
