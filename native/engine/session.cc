#include "engine/session.h"

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "base/embedded.h"
#include "engine/bindings.h"
#include "engine/bytecode_script.h"
#include "engine/event_loop.h"
#include "engine/json_parse.h"
#include "engine/json_stringify.h"
#include "engine/module_compiler.h"
#include "engine/rejections.h"
#include "engine/runtime.h"
#include "engine/session_record.h"
#include "engine/stack_mapper.h"
#include "engine/timers.h"
#include "engine/value.h"
#include "platform/system.h"

namespace qv {

namespace {

// Everything an engine session owns, torn down in a fixed order on every exit:
// the program value, the bridge, the record's shutdown (every activity, the
// timers last), rejections, the context, the runtime.
class Session {
 public:
  Session() = default;
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  ~Session() {
    program = JsValue();
    if (record) {
      JS_FreeValue(ctx, std::exchange(record->bridge, JS_UNDEFINED));
      record->shutdown();
    }
    rejections.clear();
    if (ctx) JS_FreeContext(ctx);
    if (rt) JS_FreeRuntime(rt);
  }

  // Creates the runtime, the context and its record with the session's
  // settings; the timers are the record's first activity.
  bool open() {
    rt = newScriptRuntime();
    if (!rt) return false;
#ifndef NDEBUG
    JS_SetDumpFlags(rt, JS_DUMP_LEAKS);
#endif
    JS_SetCanBlock(rt, true);
    rejections.track(rt);
    ctx = JS_NewContext(rt);
    if (!ctx) return false;
    record = std::make_unique<SessionRecord>(ctx);
    JS_SetContextOpaque(ctx, record.get());
    timers = &record->add(std::make_unique<Timers>());
    return timers->install(ctx) && installJsonParse(ctx) && installJsonStringify(ctx);
  }

  JSRuntime* rt = nullptr;
  JSContext* ctx = nullptr;
  RejectionRecord rejections;
  std::unique_ptr<SessionRecord> record;
  Timers* timers = nullptr;  // owned by the record
  JsValue program;
};

// Evaluates the bootstrap script, "modules/bootstrap.js" as the build compiled it
// under the file name "<input>"; its result is the bridge.
MaybeError runBootstrap(JSContext* ctx, SessionRecord& record) {
  std::string_view bytecode = requireEmbeddedFile("modules/bootstrap.js.bytecode");
  JSValue bridge = evalBytecodeScript(ctx, bytecode);
  if (JS_IsException(bridge)) return jsError(ctx);
  record.bridge = bridge;
  return std::nullopt;
}

// Loads an imported module from the session's module table.
JSModuleDef* loadModule(JSContext* ctx, const char* name, void* opaque) {
  const ModuleTable& modules = *static_cast<const ModuleTable*>(opaque);
  auto it = modules.find(std::string_view(name));
  if (it == modules.end()) {
    JS_ThrowReferenceError(ctx, "could not load module '%s'", name);
    return nullptr;
  }
  const ImportableModule& module = it->second;
  JSValue compiled = module.bytecode
                         ? JS_ReadObject(ctx, reinterpret_cast<const uint8_t*>(module.code.data()),
                                         module.code.size(), JS_READ_OBJ_BYTECODE)
                         : JS_Eval(ctx, module.code.c_str(), module.code.size(), name,
                                   JS_EVAL_TYPE_MODULE | JS_EVAL_FLAG_COMPILE_ONLY);
  if (JS_IsException(compiled)) return nullptr;
  if (module.compiled && !module.bytecode) *module.compiled = moduleBytecode(ctx, compiled);
  // The runtime keeps the module; the value is only a handle to it.
  auto* definition = static_cast<JSModuleDef*>(JS_VALUE_GET_PTR(compiled));
  JS_FreeValue(ctx, compiled);
  return definition;
}

// The console sink of the session on this thread: a session runs on one
// thread from start to end.
thread_local ConsoleSink* currentConsole = nullptr;

// Makes console the current thread's sink for as long as it lives.
class ConsoleScope {
 public:
  explicit ConsoleScope(ConsoleSink* console) : previous_(std::exchange(currentConsole, console)) {}
  ConsoleScope(const ConsoleScope&) = delete;
  ConsoleScope& operator=(const ConsoleScope&) = delete;
  ~ConsoleScope() { currentConsole = previous_; }

 private:
  ConsoleSink* previous_;
};

// Makes session ready for a program: the engine, the bindings and the bootstrap.
MaybeError startSession(Session& session, const std::vector<std::string>& scriptArgs,
                        const SessionSetup& setup) {
  if (!session.open()) return Error("could not initialize QuickJS");
  if (setup.modules) {
    JS_SetModuleLoaderFunc(session.rt, nullptr, loadModule,
                           const_cast<ModuleTable*>(setup.modules));
  }
  if (MaybeError err = installBindings(*session.record, scriptArgs, setup.testRun)) return err;
  return runBootstrap(session.ctx, *session.record);
}

// The program to run, given once the session is ready.
using ProgramSource = std::function<Result<const Program*>()>;

// Runs the program in a new session; stacks that the program prints go
// through mapper, made from the program's map once the program is there.
MaybeError runSession(const std::string& scriptName, const ProgramSource& programSource,
                      const std::vector<std::string>& scriptArgs, const SessionSetup& setup,
                      std::optional<StackMapper>& mapper) {
  Session session;
  MaybeError started = startSession(session, scriptArgs, setup);
  Result<const Program*> program = programSource();
  if (!program) return program.error();
  mapper.emplace((*program)->sourceMap);
  if (started) return started;
  JSContext* ctx = session.ctx;
  Result<std::string> path = platform::absolutePath(scriptName);
  if (!path) return path.error();
  mapper->setProgramFile(setup.mappedModule.empty() ? *path : setup.mappedModule);
  if (setup.modules) {
    for (const auto& [name, module] : *setup.modules) mapper->addModule(name, module.sourceMap);
  }
  mapper->attach(session.rt);
  const std::string& text = (*program)->text;
  session.program =
      JsValue(ctx, JS_Eval(ctx, text.c_str(), text.size(), path->c_str(), JS_EVAL_TYPE_MODULE));
  if (session.program.isException()) return jsError(ctx);
  LoopParts parts{ctx, *session.record, *session.timers, session.rejections};
  MaybeError failure = runEventLoop(parts, session.program.get());
  if (failure && session.record->loopHooks) {
    session.record->loopHooks->programFailed(ctx, mapper->rewrite(*failure));
  }
  return failure;
}

MaybeError evalSource(const std::string& scriptName, const ProgramSource& programSource,
                      const std::vector<std::string>& scriptArgs, const SessionSetup& setup) {
  ConsoleScope console(setup.console);
  std::optional<StackMapper> mapper;
  MaybeError err = runSession(scriptName, programSource, scriptArgs, setup, mapper);
  if (err && mapper) return mapper->rewrite(std::move(*err));
  return err;
}

}  // namespace

MaybeError evalProgram(const std::string& scriptName, const Program& program,
                       const std::vector<std::string>& scriptArgs, const SessionSetup& setup) {
  return evalSource(
      scriptName, [&]() -> Result<const Program*> { return &program; }, scriptArgs, setup);
}

MaybeError evalProgram(const std::string& scriptName, const ProgramLoader& load,
                       const std::vector<std::string>& scriptArgs, const SessionSetup& setup) {
  std::optional<Program> loaded;
  return evalSource(
      scriptName,
      [&]() -> Result<const Program*> {
        Result<Program> program = load();
        if (!program) return program.error();
        return &loaded.emplace(std::move(*program));
      },
      scriptArgs, setup);
}

ConsoleSink* sessionConsole() { return currentConsole; }

}  // namespace qv
