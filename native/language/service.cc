/*
 * Runs one request through the TypeScript compiler inside a JavaScript engine built for that
 * request. runLanguageService rewrites the request's paths as service names, has runService do the
 * work on a thread with a large stack, and turns names back into paths in what returns. Data
 * crosses as JSON both ways: requestJson's text becomes qvCompiler.request, and the script's
 * completion value, written as JSON, goes to decodeLanguageResult. Only strings and errors leave
 * runService, so nothing outside it holds an engine value.
 */
#include "language/service.h"

#include <memory>
#include <nlohmann/json.hpp>
#include <utility>

#include "base/embedded.h"
#include "base/text.h"
#include "engine/bytecode_script.h"
#include "engine/runtime.h"
#include "engine/value.h"
#include "language/assets.h"
#include "language/compiler_files.h"
#include "language/gc_policy.h"
#include "language/service_names.h"
#include "language/tree_cache.h"
#include "platform/thread.h"

namespace qv {

namespace {

// The checker recurses deeply on real projects: the service runs on a thread
// with a stack of its own, and the engine's limit sits below it.
constexpr std::size_t kServiceStackBytes = std::size_t{256} << 20;

#if defined(NDEBUG) && !defined(__SANITIZE_ADDRESS__)
constexpr bool kChecksLeaks = false;
#else
constexpr bool kChecksLeaks = true;
#endif

// Everything one run builds: freed in reverse order of creation on every exit,
// which is the script's value, the compiler's value, the context, the runtime;
// or, when left to the process's exit, the two values only.
struct Engine {
  RuntimeOwner rt;
  ContextOwner ctx;
  JsValue compiler;
  JsValue completion;
  bool leaveToExit = false;

  // The values go first, while their context still lives. Releasing the two owners makes their
  // destructors do nothing, which abandons the heap; otherwise the members' own destructors free
  // the context before the runtime, the reverse of their declaration.
  ~Engine() {
    completion.reset();
    compiler.reset();
    if (leaveToExit) {
      ctx.release();
      rt.release();
    }
  }
};

// Loads the compiler, publishes qvCompiler and runs the service script; the
// completion value's JSON text.
Result<std::string> runService(const LanguageRequest& request, const std::string& bytecode,
                               CompilerFiles& files, EngineTeardown teardown) {
  Engine engine;
  // Set before the first early return, so that each exit tears the engine down in the same way.
  engine.leaveToExit = teardown == EngineTeardown::leaveToExit && !kChecksLeaks;
  engine.rt.reset(newScriptRuntime());
  if (!engine.rt) return Error("could not start the TypeScript service");
  // Declared after engine and so destroyed before it, which keeps the policy's life inside the
  // runtime's. The JsValue locals below rely on the same order.
  GcPolicy gc(engine.rt.get());
  engine.ctx.reset(JS_NewContext(engine.rt.get()));
  if (!engine.ctx) return Error("could not start the TypeScript service");
  JSContext* ctx = engine.ctx.get();

  engine.compiler = JsValue(ctx, evalBytecodeScript(ctx, bytecode));
  if (engine.compiler.isException()) return jsError(ctx);

  JsValue qvCompiler(ctx, JS_NewObject(ctx));
  std::string json = requestJson(request);
  // Setting a property takes over the value passed, so the parsed request needs no owner here.
  JS_SetPropertyStr(ctx, qvCompiler.get(), "request",
                    JS_ParseJSON(ctx, json.data(), json.size(), "<request>"));
  // files belongs to the caller and outlives the engine, which may call into it for as long as the
  // script runs.
  files.bindInto(ctx, qvCompiler.get());
  // A format request's qvCompiler has none of the tree cache functions.
  if (request.Command == "check") bindTreeCache(ctx, qvCompiler.get());
  JsValue global(ctx, JS_GetGlobalObject(ctx));
  // Everything the script needs must be on the object by the time the script runs. The global
  // takes over the reference, hence release: keeping it here too would free it twice.
  JS_SetPropertyStr(ctx, global.get(), "qvCompiler", qvCompiler.release());

  std::string_view script = requireEmbeddedFile("language/qv-language.js");
  engine.completion = JsValue(
      ctx, JS_Eval(ctx, script.data(), script.size(), "qv-language.js", JS_EVAL_TYPE_GLOBAL));
  if (engine.completion.isException()) return jsError(ctx);
  JsValue text(ctx, JS_JSONStringify(ctx, engine.completion.get(), JS_UNDEFINED, JS_UNDEFINED));
  if (text.isException()) return jsError(ctx);
  return toStdString(ctx, text.get());
}

}  // namespace

std::string requestJson(const LanguageRequest& request) {
  // ordered_json writes the keys in the order given here, where plain json would sort them.
  nlohmann::ordered_json json = {
      {"command", request.Command}, {"files", request.Files},
      {"project", request.Project}, {"cwd", request.Cwd},
      {"lib", request.Lib},         {"caseSensitive", request.CaseSensitive},
      {"verify", request.Verify},   {"buildInfo", request.BuildInfo},
  };
  // By default dump throws on invalid UTF-8; replace writes U+FFFD instead. Paths made into
  // service names are valid already, but the other strings come here as the caller gave them.
  return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

Result<LanguageResult> decodeLanguageResult(std::string_view text) {
  // With exceptions off, text that does not parse gives a discarded value, which the next check
  // turns into an error.
  nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
  if (json.is_discarded() || !json.is_object()) {
    return Error("the TypeScript service returned no result object");
  }
  // Names the key as the service spelled it. A bad field inside an edit is reported under the
  // outer key, so {"edits":[{"path":2}]} complains about edits.
  auto mismatch = [](std::string_view key) {
    return Error("the TypeScript service returned an invalid " + std::string(key));
  };
  LanguageResult result;
  for (const auto& [key, value] : json.items()) {
    std::string name = asciiLowered(key);
    // Null counts as absent and leaves the default, whatever the key. Unknown keys are passed over
    // too.
    if (value.is_null()) continue;
    if (name == "error") {
      if (!value.is_string()) return mismatch(key);
      result.Error = value.get<std::string>();
    } else if (name == "count") {
      if (!value.is_number_integer()) return mismatch(key);
      result.Count = value.get<int64_t>();
    } else if (name == "buildinfo") {
      if (!value.is_string()) return mismatch(key);
      result.BuildInfo = value.get<std::string>();
    } else if (name == "edits") {
      if (!value.is_array()) return mismatch(key);
      for (const nlohmann::json& item : value) {
        if (!item.is_object()) return mismatch(key);
        FormatEdit edit;
        for (const auto& [field, member] : item.items()) {
          std::string fieldName = asciiLowered(field);
          std::string* slot = fieldName == "path"     ? &edit.Path
                              : fieldName == "before" ? &edit.Before
                              : fieldName == "after"  ? &edit.After
                                                      : nullptr;
          // An edit may lack fields: those missing, null or unknown leave the strings empty.
          if (!slot || member.is_null()) continue;
          if (!member.is_string()) return mismatch(key);
          *slot = member.get<std::string>();
        }
        result.Edits.push_back(std::move(edit));
      }
    }
  }
  return result;
}

Result<LanguageResult> runLanguageService(const LanguageRequest& request, EngineTeardown teardown,
                                          HostFacts* facts, bool* complete) {
  Result<LibraryArchive> archive = LibraryArchive::open();
  if (!archive) return archive.error();
  Result<std::string> bytecode = compilerBytecode();
  if (!bytecode) return bytecode.error();
  CompilerFiles files(request.Lib, *archive, requireEmbeddedFile("starter/qv.d.ts"));
  if (facts && complete) files.recordInto(facts, complete);
  // Works on a copy, as the caller's request is const. Lib is not converted and goes to both
  // CompilerFiles and the script as given.
  LanguageRequest named = request;
  for (std::string& file : named.Files) file = toServiceName(file);
  named.Project = toServiceName(request.Project);
  named.Cwd = toServiceName(request.Cwd);
  // A placeholder that the thread overwrites. The lambda writes to this frame's locals, so
  // runOnThread must not return before it has finished.
  Result<std::string> json = Error("the TypeScript service did not run");
  if (MaybeError err = platform::runOnThread(
          kServiceStackBytes, [&] { json = runService(named, *bytecode, files, teardown); })) {
    return *err;
  }
  if (!json) {
    // A stack ends with a line feed of its own; the printed error adds one.
    std::string text = fromServiceName(json.error().text());
    while (text.ends_with('\n')) text.pop_back();
    return Error(std::move(text));
  }
  Result<LanguageResult> result = decodeLanguageResult(*json);
  if (!result) return result.error();
  // The whole text is converted, since diagnostics carry service names among other words.
  // BuildInfo stays in the service's form, as it returns unconverted in a later request. An edit's
  // Before and After stay as decoded.
  result->Error = fromServiceName(result->Error);
  for (FormatEdit& edit : result->Edits) edit.Path = fromServiceName(edit.Path);
  return result;
}

}  // namespace qv
