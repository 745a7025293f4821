#include "web/lazy_globals.h"

#include <iterator>

#include "engine/value.h"

namespace qv::web {

namespace {

// Each web global and the group (the embedded script) that defines it.
struct LazyGlobal {
  const char* name;
  const char* group;
};

constexpr LazyGlobal kLazyGlobals[] = {
    {"URL", "url"},
    {"URLSearchParams", "url"},
    {"TextEncoder", "encoding"},
    {"TextDecoder", "encoding"},
    {"structuredClone", "clone"},
    {"crypto", "crypto"},
    {"Crypto", "crypto"},
    {"SubtleCrypto", "crypto"},
    {"Event", "events"},
    {"EventTarget", "events"},
    {"CustomEvent", "events"},
    {"AbortController", "events"},
    {"AbortSignal", "events"},
    {"fetch", "fetch"},
    {"Headers", "fetch"},
    {"Request", "fetch"},
    {"Response", "fetch"},
    {"ReadableStream", "streams"},
    {"ReadableStreamDefaultReader", "streams"},
    {"ReadableStreamBYOBReader", "streams"},
    {"ReadableStreamBYOBRequest", "streams"},
    {"ReadableStreamDefaultController", "streams"},
    {"ReadableByteStreamController", "streams"},
    {"WritableStream", "streams"},
    {"WritableStreamDefaultWriter", "streams"},
    {"WritableStreamDefaultController", "streams"},
    {"TransformStream", "streams"},
    {"TransformStreamDefaultController", "streams"},
    {"ByteLengthQueuingStrategy", "streams"},
    {"CountQueuingStrategy", "streams"},
    {"TextEncoderStream", "streams"},
    {"TextDecoderStream", "streams"},
    {"CompressionStream", "streams"},
    {"DecompressionStream", "streams"},
    {"Blob", "blob"},
    {"File", "blob"},
    {"FormData", "formdata"},
};

constexpr int kGlobalFlags = JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE;

// Replaces the accessor of global `index` with the data property value.
JSValue defineData(JSContext* ctx, int index, JSValueConst value) {
  JsValue global(ctx, JS_GetGlobalObject(ctx));
  int defined = JS_DefinePropertyValueStr(ctx, global.get(), kLazyGlobals[index].name,
                                          JS_DupValue(ctx, value), kGlobalFlags);
  return defined < 0 ? JS_EXCEPTION : JS_UNDEFINED;
}

// magic: the index of the global; data: [load]
JSValue getGlobal(JSContext* ctx, JSValueConst, int, JSValueConst*, int index, JSValueConst* data) {
  JsValue group(ctx, JS_NewString(ctx, kLazyGlobals[index].group));
  JSValueConst args[] = {group.get()};
  JsValue exports(ctx, JS_Call(ctx, data[0], JS_UNDEFINED, 1, args));
  if (exports.isException()) return JS_EXCEPTION;
  JsValue value(ctx, JS_GetPropertyStr(ctx, exports.get(), kLazyGlobals[index].name));
  if (value.isException() || JS_IsException(defineData(ctx, index, value.get()))) {
    return JS_EXCEPTION;
  }
  return value.release();
}

// magic: the index of the global
JSValue setGlobal(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv, int index,
                  JSValueConst*) {
  return defineData(ctx, index, argc > 0 ? argv[0] : JS_UNDEFINED);
}

}  // namespace

JSValue defineLazyGlobals(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  JsValue global(ctx, JS_GetGlobalObject(ctx));
  for (int index = 0; index < static_cast<int>(std::size(kLazyGlobals)); ++index) {
    JSAtom atom = JS_NewAtom(ctx, kLazyGlobals[index].name);
    JSValue getter = JS_NewCFunctionData(ctx, getGlobal, 0, index, 1, argv);
    JSValue setter = JS_NewCFunctionData(ctx, setGlobal, 1, index, 0, nullptr);
    int defined =
        JS_DefinePropertyGetSet(ctx, global.get(), atom, getter, setter, JS_PROP_CONFIGURABLE);
    JS_FreeAtom(ctx, atom);
    if (defined < 0) return JS_EXCEPTION;
  }
  return JS_UNDEFINED;
}

}  // namespace qv::web
