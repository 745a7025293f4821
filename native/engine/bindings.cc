#include "engine/bindings.h"

#include <nlohmann/json.hpp>

#include "base/embedded.h"
#include "base/file.h"
#include "engine/session.h"
#include "engine/session_areas.h"
#include "engine/session_record.h"
#include "engine/stack_mapper.h"
#include "engine/value.h"
#include "platform/output.h"

namespace qv {

namespace {

// print(toError, text): one line on standard error or standard output, or for
// the session's console sink when it has one. Stacks in it name the original
// files of a bundled program.
JSValue print(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  int toError = JS_ToBool(ctx, argv[0]);
  if (toError < 0) return JS_EXCEPTION;
  std::string line = toStdString(ctx, argv[1]);
  if (JS_HasException(ctx)) return JS_EXCEPTION;
  if (StackMapper* mapper = StackMapper::of(ctx)) mapper->rewrite(line);
  line += '\n';
  if (ConsoleSink* sink = sessionConsole()) {
    sink->write(toError, line);
    return JS_UNDEFINED;
  }
  platform::writeStandard(toError ? stderr : stdout, line);
  return JS_UNDEFINED;
}

// readText(path) → the whole file as a string.
JSValue readText(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  std::string path = toStdString(ctx, argv[0]);
  if (JS_HasException(ctx)) return JS_EXCEPTION;
  Result<std::string> text = readFile(path);
  if (!text) return throwError(ctx, text.error());
  return JS_NewStringLen(ctx, text->data(), text->size());
}

// writeText(path, text): creates or truncates the file, mode 0644 when new.
JSValue writeText(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  std::string path = toStdString(ctx, argv[0]);
  if (JS_HasException(ctx)) return JS_EXCEPTION;
  std::string text = toStdString(ctx, argv[1]);
  if (JS_HasException(ctx)) return JS_EXCEPTION;
  if (MaybeError err = writeFile(path, text, 0644)) return throwError(ctx, *err);
  return JS_UNDEFINED;
}

// The arguments as a JSON array of strings; bytes that are not UTF-8 become U+FFFD.
std::string argsJson(const std::vector<std::string>& args) {
  return nlohmann::json(args).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

MaybeError installBindings(SessionRecord& record, const std::vector<std::string>& args,
                           bool testRun) {
  JSContext* ctx = record.ctx;
  JsValue object(ctx, JS_NewObject(ctx));
  if (object.isException()) return jsError(ctx);
  std::string json = argsJson(args);
  JSValue parsed = JS_ParseJSON(ctx, json.c_str(), json.size(), "<args>");
  if (JS_IsException(parsed) || JS_SetPropertyStr(ctx, object.get(), "args", parsed) < 0)
    return jsError(ctx);
  const std::string& version = versionText();
  JSValue versionValue = JS_NewStringLen(ctx, version.data(), version.size());
  if (JS_SetPropertyStr(ctx, object.get(), "version", versionValue) < 0) return jsError(ctx);
  if (JS_SetPropertyStr(ctx, object.get(), "testRun", JS_NewBool(ctx, testRun)) < 0)
    return jsError(ctx);
  bind(ctx, object.get(), "print", 2, print);
  bind(ctx, object.get(), "readText", 1, readText);
  bind(ctx, object.get(), "writeText", 2, writeText);
  if (MaybeError err = installSessionAreas(record, object.get())) return err;
  JsValue global(ctx, JS_GetGlobalObject(ctx));
  if (JS_SetPropertyStr(ctx, global.get(), "__qvBindings", object.release()) < 0)
    return jsError(ctx);
  return std::nullopt;
}

}  // namespace qv
