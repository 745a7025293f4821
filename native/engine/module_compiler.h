// Engine bytecode of modules, compiled once and loaded by many sessions.
#pragma once

#include <quickjs.h>

#include <memory>
#include <optional>
#include <string>

namespace qv {

// Bytecode of a compiled module, which must not have run yet; empty when it
// cannot be written.
std::string moduleBytecode(JSContext* ctx, JSValueConst module);

// An engine of its own that only compiles modules.
class ModuleCompiler {
 public:
  ModuleCompiler();
  ModuleCompiler(const ModuleCompiler&) = delete;
  ModuleCompiler& operator=(const ModuleCompiler&) = delete;
  ~ModuleCompiler();

  // The bytecode of source compiled as the module name; none when it does
  // not compile, for a session to compile it again and report why.
  std::optional<std::string> compile(const std::string& name, const std::string& source);

 private:
  JSRuntime* rt_ = nullptr;
  JSContext* ctx_ = nullptr;
};

}  // namespace qv
