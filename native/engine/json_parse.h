// JSON text to engine values, faster than the engine's own JSON.parse and
// with exactly its results.
#pragma once

#include <quickjs.h>

#include <optional>
#include <string_view>

namespace qv {

// The value of the JSON text (UTF-8; a lone surrogate may be encoded as its
// three bytes, as the engine encodes strings), built as the engine's
// JSON.parse builds it: keys as property keys in text order (the last of
// equal keys wins, "__proto__" is an own property), numbers as the nearest
// double. Nothing, with nothing pending, when the text is not JSON or nests
// deeper than this parser goes: the engine's parser then decides (and words
// the error). JS_EXCEPTION when the engine fails to make a value (memory).
std::optional<JSValue> parseJsonText(JSContext* ctx, std::string_view text);

// Replaces ctx's JSON.parse by a function that parses with parseJsonText and
// leaves to the engine's own what that does not take: a reviver, a text that
// is not a string, a text that is not JSON. False with an exception pending
// when the replacement cannot be made.
bool installJsonParse(JSContext* ctx);

}  // namespace qv
