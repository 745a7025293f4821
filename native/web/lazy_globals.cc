/*
 * Pairs the name of each web global with the script group that supplies it, and passes the table
 * with the caller's load function to the engine's defineLazyGlobals. Several names can share one
 * group: URL and URLSearchParams both lead to load("url"). The group strings have the form that
 * loadGlobalScript turns into an embedded file name, so a renamed group needs its script renamed
 * too.
 */
#include "web/lazy_globals.h"

#include "engine/lazy_globals.h"

namespace qv::web {

namespace {

// Each web global and the group (the embedded script) that defines it.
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

}  // namespace

JSValue defineLazyGlobals(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  // The qualifier selects the engine's function, not this wrapper of the same name. argv[0] is
  // load, handed on unchecked.
  return qv::defineLazyGlobals(ctx, kLazyGlobals, argv[0]);
}

}  // namespace qv::web
