/*
 * Turns module source into bytecode without running it: compile has its private engine parse the
 * source, and moduleBytecode serializes the result. Both drop the pending exception on failure, so
 * the context is clean for the next call.
 */
#include "engine/module_compiler.h"

#include "engine/runtime.h"
#include "engine/value.h"

namespace qv {

std::string moduleBytecode(JSContext* ctx, JSValueConst module) {
  size_t size = 0;
  auto release = [ctx](uint8_t* data) { js_free(ctx, data); };
  // The engine's allocator made this buffer, so js_free must release it, after the copy below.
  std::unique_ptr<uint8_t, decltype(release)> bytes(
      JS_WriteObject(ctx, &size, module, JS_WRITE_OBJ_BYTECODE), release);
  if (!bytes) {
    JS_FreeValue(ctx, JS_GetException(ctx));
    return {};
  }
  return std::string(reinterpret_cast<const char*>(bytes.get()), size);
}

ModuleCompiler::ModuleCompiler() : rt_(newScriptRuntime()) {
  // If either creation fails, ctx_ stays null and each compile returns none.
  if (rt_) ctx_.reset(JS_NewContext(rt_.get()));
}

std::optional<std::string> ModuleCompiler::compile(const std::string& name,
                                                   const std::string& source) {
  if (!ctx_) return std::nullopt;
  JSContext* ctx = ctx_.get();
  JsValue module(ctx, JS_Eval(ctx, source.c_str(), source.size(), name.c_str(),
                              JS_EVAL_TYPE_MODULE | JS_EVAL_FLAG_COMPILE_ONLY));
  if (module.isException()) {
    JS_FreeValue(ctx, JS_GetException(ctx));
    return std::nullopt;
  }
  std::string bytecode = moduleBytecode(ctx, module.get());
  if (bytecode.empty()) return std::nullopt;
  return bytecode;
}

}  // namespace qv
