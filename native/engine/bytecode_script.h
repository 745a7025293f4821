// Running scripts that the build compiled to engine bytecode.
#pragma once

#include <quickjs.h>

#include <string_view>

namespace qv {

// Reads and evaluates a compiled script: its value, or JS_EXCEPTION with the
// exception pending.
JSValue evalBytecodeScript(JSContext* ctx, std::string_view bytecode);

}  // namespace qv
