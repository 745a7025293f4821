/*
 * Reads a compiled script and runs it; a failed read skips the run.
 */
#include "engine/bytecode_script.h"

#include <cstdint>

namespace qv {

JSValue evalBytecodeScript(JSContext* ctx, std::string_view bytecode) {
  JSValue function = JS_ReadObject(ctx, reinterpret_cast<const uint8_t*>(bytecode.data()),
                                   bytecode.size(), JS_READ_OBJ_BYTECODE);
  if (JS_IsException(function)) return function;
  // JS_EvalFunction takes ownership of function, so it is not freed here.
  return JS_EvalFunction(ctx, function);
}

}  // namespace qv
