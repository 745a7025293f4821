// Plain data to JSON text, faster than the engine's own JSON.stringify and
// with exactly its text.
#pragma once

#include <quickjs.h>

namespace qv {

// Replaces ctx's JSON.stringify by a function that writes plain data itself:
// strings, numbers, booleans, null, and ordinary objects and arrays (of the
// global Object and Array prototypes, neither holding "toJSON") whose
// enumerable own properties are data properties, nested not too deep. Finding
// that takes no step a script could observe, so anything else (a replacer, a
// space, a getter, toJSON, a Date, a Map, a proxy, a class instance, a hole,
// a BigInt, a cycle) goes to the engine's own from the start. False with an
// exception pending when the replacement cannot be made.
bool installJsonStringify(JSContext* ctx);

}  // namespace qv
