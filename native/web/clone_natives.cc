// What structuredClone needs to know of a value that a script cannot fake or
// watch: the engine class behind an object, read without running any code.
#include "engine/value.h"
#include "web/natives.h"

namespace qv::web {

namespace {

// classOf(value) → the engine's name of the class of an object ("Object",
// "Array", "Date", "Map", "Uint8Array", "DOMException", ...), "Proxy" for a
// proxy, undefined for a primitive.
JSValue classOf(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  JSValueConst value = argv[0];
  if (!JS_IsObject(value)) return JS_UNDEFINED;
  if (JS_IsProxy(value)) return JS_NewString(ctx, "Proxy");
  JSAtom name = JS_GetClassName(JS_GetRuntime(ctx), JS_GetClassID(value));
  if (name == JS_ATOM_NULL) return JS_UNDEFINED;
  JSValue text = JS_AtomToString(ctx, name);
  JS_FreeAtom(ctx, name);
  return text;
}

}  // namespace

void bindClone(JSContext* ctx, JSValueConst natives) { bind(ctx, natives, "classOf", 1, classOf); }

}  // namespace qv::web
