/*
 * Puts an accessor on the global object for each table entry and swaps it for a data property once
 * a script reads or assigns the name. Each getter carries the load function, the name and the
 * group as its function data, while a setter carries the name alone. Both finish in defineData.
 */
#include "engine/lazy_globals.h"

#include "engine/value.h"

namespace qv {

namespace {

constexpr int kGlobalFlags = JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE;

// Replaces the accessor of the global named name by the data property value.
JSValue defineData(JSContext* ctx, JSValueConst name, JSValueConst value) {
  JsValue global(ctx, JS_GetGlobalObject(ctx));
  JSAtom atom = JS_ValueToAtom(ctx, name);
  // The define call consumes a reference, so the borrowed value is duplicated first.
  int defined =
      JS_DefinePropertyValue(ctx, global.get(), atom, JS_DupValue(ctx, value), kGlobalFlags);
  JS_FreeAtom(ctx, atom);
  return defined < 0 ? JS_EXCEPTION : JS_UNDEFINED;
}

// data: [load, name, group]
JSValue getGlobal(JSContext* ctx, JSValueConst, int, JSValueConst*, int, JSValueConst* data) {
  JSValueConst args[] = {data[2]};
  JsValue exports(ctx, JS_Call(ctx, data[0], JS_UNDEFINED, 1, args));
  // A failed load leaves the accessor in place, so the next read calls load again.
  if (exports.isException()) return JS_EXCEPTION;
  JSAtom atom = JS_ValueToAtom(ctx, data[1]);
  JsValue value(ctx, JS_GetProperty(ctx, exports.get(), atom));
  JS_FreeAtom(ctx, atom);
  if (value.isException() || JS_IsException(defineData(ctx, data[1], value.get()))) {
    return JS_EXCEPTION;
  }
  return value.release();
}

// data: [name]
JSValue setGlobal(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv, int,
                  JSValueConst* data) {
  // Assignment never calls load; the script's value simply replaces the accessor.
  return defineData(ctx, data[0], argc > 0 ? argv[0] : JS_UNDEFINED);
}

}  // namespace

JSValue defineLazyGlobals(JSContext* ctx, std::span<const LazyGlobal> table, JSValueConst load) {
  JsValue global(ctx, JS_GetGlobalObject(ctx));
  // A group's entries are neighbours and share one string of its name.
  const char* groupName = nullptr;
  JsValue group;
  for (const LazyGlobal& entry : table) {
    JSAtom atom = JS_NewAtom(ctx, entry.name);
    if (atom == JS_ATOM_NULL) return JS_EXCEPTION;
    JsValue name(ctx, JS_AtomToString(ctx, atom));  // the atom's own string, not a copy
    // Groups are compared by address: entries whose group pointers run A, A, B create two strings.
    if (entry.group != groupName) {
      groupName = entry.group;
      group = JsValue(ctx, JS_NewString(ctx, groupName));
    }
    JSValueConst getterData[] = {load, name.get(), group.get()};
    JSValue getter = JS_NewCFunctionData(ctx, getGlobal, 0, 0, 3, getterData);
    JSValueConst setterData[] = {name.get()};
    JSValue setter = JS_NewCFunctionData(ctx, setGlobal, 1, 0, 1, setterData);
    if (group.isException() || JS_IsException(getter) || JS_IsException(setter)) {
      JS_FreeAtom(ctx, atom);
      JS_FreeValue(ctx, getter);
      JS_FreeValue(ctx, setter);
      return JS_EXCEPTION;
    }
    // Takes over getter and setter even on failure, so just the atom is freed here. Without the
    // configurable flag defineData could not replace the accessor.
    int defined =
        JS_DefinePropertyGetSet(ctx, global.get(), atom, getter, setter, JS_PROP_CONFIGURABLE);
    JS_FreeAtom(ctx, atom);
    if (defined < 0) return JS_EXCEPTION;
  }
  return JS_UNDEFINED;
}

}  // namespace qv
