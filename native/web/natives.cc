/*
 * Connects the web globals' scripts to their host functions. installWebArea puts the entry points
 * on the bindings object; through them a script gets a group's function by name and a natives
 * object that the per-area bind functions fill. The session's Timers pointer travels as closure
 * data through webNatives to unrefTimer, so the Timers must outlive those functions.
 */
#include "web/natives.h"

#include <string>

#include "base/embedded.h"
#include "engine/bytecode_script.h"
#include "engine/session_record.h"
#include "engine/timers.h"
#include "engine/value.h"
#include "web/lazy_globals.h"

namespace qv::web {

namespace {

// unrefTimer(id): the timer no longer keeps the session alive on its own.
JSValue unrefTimer(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv, int, void* opaque) {
  int32_t id = 0;
  if (argc < 1 || JS_ToInt32(ctx, &id, argv[0])) return JS_EXCEPTION;
  static_cast<Timers*>(opaque)->unref(id);
  return JS_UNDEFINED;
}

// loadGlobal(name) → the function that builds the web global group `name`.
JSValue loadGlobal(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  std::string name = toStdString(ctx, argv[0]);
  // The returned string cannot show that the conversion threw, so the pending exception is checked
  // before name goes into a path.
  if (JS_HasException(ctx)) return JS_EXCEPTION;
  return loadGlobalScript(ctx, name);
}

// webNatives() → a new object with the web globals' host functions.
JSValue webNatives(JSContext* ctx, JSValueConst, int, JSValueConst*, int, void* opaque) {
  return newNatives(ctx, *static_cast<Timers*>(opaque));
}

}  // namespace

MaybeError installWebArea(SessionRecord& record, JSValueConst bindings) {
  JSContext* ctx = record.ctx;
  bind(ctx, bindings, "loadGlobal", 1, loadGlobal);
  bind(ctx, bindings, "defineLazyGlobals", 1, defineLazyGlobals);
  // webNatives dereferences this pointer unchecked, so the record must already hold its Timers
  // when this hook runs.
  JS_SetPropertyStr(
      ctx, bindings, "webNatives",
      JS_NewCClosure(ctx, webNatives, "webNatives", nullptr, 0, 0, record.find<Timers>()));
  return std::nullopt;
}

JSValue newNatives(JSContext* ctx, Timers& timers) {
  JSValue natives = JS_NewObject(ctx);
  if (JS_IsException(natives)) return natives;
  bindUrl(ctx, natives);
  bindTextCodec(ctx, natives);
  bindCrypto(ctx, natives);
  bindFetch(ctx, natives);
  bindClone(ctx, natives);
  bindCompression(ctx, natives);
  // JS_SetPropertyStr takes over the closure's reference, so nothing is freed here; the caller
  // owns natives.
  JS_SetPropertyStr(ctx, natives, "unrefTimer",
                    JS_NewCClosure(ctx, unrefTimer, "unrefTimer", nullptr, 1, 0, &timers));
  return natives;
}

std::optional<std::span<uint8_t>> uint8ArrayBytes(JSContext* ctx, JSValueConst value) {
  size_t size = 0;
  uint8_t* bytes = JS_GetUint8Array(ctx, &size, value);
  // A null pointer can also mean an empty array, and the pending exception tells the two apart. No
  // exception may therefore be pending on entry. The span borrows the array's memory and must not
  // outlast its buffer.
  if (!bytes) {
    if (JS_HasException(ctx)) return std::nullopt;
    return std::span<uint8_t>();
  }
  return std::span<uint8_t>(bytes, size);
}

JSValue loadGlobalScript(JSContext* ctx, std::string_view name) {
  // For example, "url" becomes modules/globals/url.js.bytecode; a name with no embedded file ends
  // in a ReferenceError.
  std::string file = "modules/globals/" + std::string(name) + ".js.bytecode";
  std::optional<std::string_view> bytecode = embeddedFile(file);
  if (!bytecode) return JS_ThrowReferenceError(ctx, "no web global script %s", file.c_str());
  return evalBytecodeScript(ctx, *bytecode);
}

}  // namespace qv::web
