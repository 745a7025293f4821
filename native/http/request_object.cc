/*
 * Builds the engine object of a request from its parsed texts. RequestObjectMaker::make creates
 * the object and fills it through define, while newGroups turns a map of lists into an object of
 * arrays. Failures travel as JS_EXCEPTION, and define accepts one as its value, so a creating call
 * can stand directly in its argument list.
 */
#include "http/request_object.h"

#include "engine/value.h"

namespace qv {

namespace {

JSValue newText(JSContext* ctx, const std::string& text) {
  return JS_NewStringLen(ctx, text.data(), text.size());
}

// Defines object[name] = value, taking value. False when the engine fails.
bool define(JSContext* ctx, JSValueConst object, JSAtom name, JSValue value) {
  if (JS_IsException(value)) return false;
  // Defining, unlike setting, makes "__proto__" an ordinary own member and not a change of
  // prototype. The engine takes value even when this fails.
  return JS_DefinePropertyValue(ctx, object, name, value, JS_PROP_C_W_E) >= 0;
}

bool define(JSContext* ctx, JSValueConst object, const std::string& name, JSValue value) {
  if (JS_IsException(value)) return false;
  JSAtom atom = JS_NewAtomLen(ctx, name.data(), name.size());
  if (atom == JS_ATOM_NULL) {
    // define has not taken value yet on this path, so it must be freed here.
    JS_FreeValue(ctx, value);
    return false;
  }
  bool defined = define(ctx, object, atom, value);
  JS_FreeAtom(ctx, atom);
  return defined;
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
      // JS_SetPropertyUint32 takes item even on failure, so item needs no freeing here.
      if (JS_IsException(item) || JS_SetPropertyUint32(ctx, list.get(), index++, item) < 0) {
        return JS_EXCEPTION;
      }
    }
    if (!define(ctx, object.get(), name, list.release())) return JS_EXCEPTION;
  }
  return object.release();
}

}  // namespace

RequestObjectMaker::RequestObjectMaker(JSContext* ctx)
    : ctx_(ctx),
      body_(ctx, "body"),
      headers_(ctx, "headers"),
      method_(ctx, "method"),
      path_(ctx, "path"),
      query_(ctx, "query") {}

// The chain of || runs from left to right, which fixes the order of the members, and it stops at
// the first failure with the engine's exception still pending.
JSValue RequestObjectMaker::make(const ScriptRequest& request) {
  JsValue object(ctx_, JS_NewObject(ctx_));
  if (object.isException() ||  //
      !define(ctx_, object.get(), body_.get(), newText(ctx_, request.body)) ||
      !define(ctx_, object.get(), headers_.get(), newGroups(ctx_, request.headers)) ||
      !define(ctx_, object.get(), method_.get(), newText(ctx_, request.method)) ||
      !define(ctx_, object.get(), path_.get(), newText(ctx_, request.path)) ||
      !define(ctx_, object.get(), query_.get(), newGroups(ctx_, request.query))) {
    return JS_EXCEPTION;
  }
  return object.release();
}

}  // namespace qv
