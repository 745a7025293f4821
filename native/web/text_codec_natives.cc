// UTF-8 encoding and decoding for TextEncoder and TextDecoder. Strings arrive
// well-formed (the scripts replace lone surrogates first).
#include <algorithm>
#include <cstring>
#include <string>

#include "base/text.h"
#include "engine/json_parse.h"
#include "engine/value.h"
#include "web/natives.h"
#include "web/utf8_decoder.h"

namespace qv::web {

namespace {

// utf8Encode(text) → a new Uint8Array.
JSValue encode(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  std::string text = toStdString(ctx, argv[0]);
  if (JS_HasException(ctx)) return JS_EXCEPTION;
  return JS_NewUint8ArrayCopy(ctx, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// utf8EncodeInto(text, target) → [code units read, bytes written].
JSValue encodeInto(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  std::string text = toStdString(ctx, argv[0]);
  if (JS_HasException(ctx)) return JS_EXCEPTION;
  auto target = uint8ArrayBytes(ctx, argv[1]);
  if (!target) return JS_EXCEPTION;
  Utf8Fit fit = fitUtf8(text, target->size());
  if (fit.written) std::memcpy(target->data(), text.data(), fit.written);
  JSValue result = JS_NewArray(ctx);
  JS_SetPropertyUint32(ctx, result, 0, JS_NewInt64(ctx, static_cast<int64_t>(fit.read)));
  JS_SetPropertyUint32(ctx, result, 1, JS_NewInt64(ctx, static_cast<int64_t>(fit.written)));
  return result;
}

// utf8Decode(bytes, flush, fatal) → [text, bytes used]; throws a TypeError for
// malformed input when fatal.
JSValue decode(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  auto bytes = uint8ArrayBytes(ctx, argv[0]);
  if (!bytes) return JS_EXCEPTION;
  bool flush = JS_ToBool(ctx, argv[1]);
  bool fatal = JS_ToBool(ctx, argv[2]);
  std::string_view input(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  auto decodedAs = [ctx](std::string_view text, size_t used) {
    JSValue values[] = {JS_NewStringLen(ctx, text.data(), text.size()),
                        JS_NewInt64(ctx, static_cast<int64_t>(used))};
    return JS_NewArrayFrom(ctx, 2, values);
  };
  // ASCII is its own UTF-8 decoding (the common case of JSON and form bodies).
  if (std::ranges::all_of(input, [](char c) { return static_cast<uint8_t>(c) < 0x80; })) {
    return decodedAs(input, input.size());
  }
  Utf8Decoded decoded = decodeUtf8Chunk(input, flush, fatal);
  if (fatal && decoded.malformed) {
    return JS_ThrowTypeError(ctx, "The encoded data was not valid for encoding utf-8");
  }
  return decodedAs(decoded.text, decoded.used);
}

// jsonParseBytes(bytes) → the value of the JSON text that the bytes hold in
// well-formed UTF-8 (after a byte order mark, if any), read in place;
// undefined when they hold anything else, for the script to decode them and
// use JSON.parse.
JSValue jsonParseBytes(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  auto bytes = uint8ArrayBytes(ctx, argv[0]);
  if (!bytes) return JS_EXCEPTION;
  std::string_view input(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  if (input.starts_with("\xEF\xBB\xBF")) input.remove_prefix(3);
  if (!isValidUtf8(input)) return JS_UNDEFINED;
  return parseJsonText(ctx, input).value_or(JS_UNDEFINED);
}

}  // namespace

void bindTextCodec(JSContext* ctx, JSValueConst natives) {
  bind(ctx, natives, "utf8Encode", 1, encode);
  bind(ctx, natives, "utf8EncodeInto", 2, encodeInto);
  bind(ctx, natives, "utf8Decode", 3, decode);
  bind(ctx, natives, "jsonParseBytes", 1, jsonParseBytes);
}

}  // namespace qv::web
