// Engine bytecode of modules, compiled once and loaded by many sessions.
#pragma once

#include <quickjs.h>

#include <memory>
#include <optional>
#include <string>

#include "engine/runtime.h"

namespace qv {

// Bytecode of a compiled module, which must not have run yet; empty when it
// cannot be written.
std::string moduleBytecode(JSContext* ctx, JSValueConst module);

// An engine of its own that only compiles modules.
class ModuleCompiler {
 public:
  ModuleCompiler();

  // The bytecode of source compiled as the module name; none when it does
  // not compile, for a session to compile it again and report why.
  std::optional<std::string> compile(const std::string& name, const std::string& source);

 private:
  RuntimeOwner rt_;  // declared first: the context is freed before it
  ContextOwner ctx_;
};

}  // namespace qv
