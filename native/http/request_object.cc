#include "http/request_object.h"

#include "engine/value.h"

namespace qv {

namespace {

JSValue newText(JSContext* ctx, const std::string& text) {
  return JS_NewStringLen(ctx, text.data(), text.size());
}

// Defines object[name] = value, taking value. False when the engine fails.
bool define(JSContext* ctx, JSValueConst object, const std::string& name, JSValue value) {
  if (JS_IsException(value)) return false;
  JSAtom atom = JS_NewAtomLen(ctx, name.data(), name.size());
  if (atom == JS_ATOM_NULL) {
    JS_FreeValue(ctx, value);
    return false;
  }
  int defined = JS_DefinePropertyValue(ctx, object, atom, value, JS_PROP_C_W_E);
  JS_FreeAtom(ctx, atom);
  return defined >= 0;
}

JSValue newGroups(JSContext* ctx, const TextGroups& groups) {
  JsValue object(ctx, JS_NewObject(ctx));
  if (object.isException()) return JS_EXCEPTION;
  for (const auto& [name, texts] : groups) {
    JsValue list(ctx, JS_NewArray(ctx));
    if (list.isException()) return JS_EXCEPTION;
    uint32_t index = 0;
    for (const std::string& text : texts) {
      JSValue item = newText(ctx, text);
      if (JS_IsException(item) || JS_SetPropertyUint32(ctx, list.get(), index++, item) < 0) {
        return JS_EXCEPTION;
      }
    }
    if (!define(ctx, object.get(), name, list.release())) return JS_EXCEPTION;
  }
  return object.release();
}

}  // namespace

JSValue newRequestObject(JSContext* ctx, const ScriptRequest& request) {
  JsValue object(ctx, JS_NewObject(ctx));
  if (object.isException() ||  //
      !define(ctx, object.get(), "body", newText(ctx, request.body)) ||
      !define(ctx, object.get(), "headers", newGroups(ctx, request.headers)) ||
      !define(ctx, object.get(), "method", newText(ctx, request.method)) ||
      !define(ctx, object.get(), "path", newText(ctx, request.path)) ||
      !define(ctx, object.get(), "query", newGroups(ctx, request.query))) {
    return JS_EXCEPTION;
  }
  return object.release();
}

}  // namespace qv
