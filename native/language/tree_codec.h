// A compact byte form of a graph of plain engine values, as the compiler's
// parsed files are: objects whose prototype is one of a given list, arrays
// (with named properties of their own), Maps, Sets, strings, numbers, booleans,
// null and undefined, with shared and circular references kept.
#pragma once

#include <quickjs.h>

#include <optional>
#include <string>
#include <string_view>

namespace qv {

// The bytes of root. `specials` is an array of values written as their index
// in it: the allowed prototypes, and values (functions) that are not written
// but given again on reading. Nothing, with no exception pending, when the
// graph holds anything else (a function, a symbol, a class instance of the
// engine's own, a getter) or nests too deep.
std::optional<std::string> encodeTree(JSContext* ctx, JSValueConst root, JSValueConst specials);

// The graph that encodeTree wrote, with each special index replaced by that
// element of `specials`; JS_UNDEFINED, with no exception pending, when the
// bytes are malformed (or the engine fails to make a value).
JSValue decodeTree(JSContext* ctx, std::string_view bytes, JSValueConst specials);

}  // namespace qv
