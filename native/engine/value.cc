/*
 * Converts between engine values and C++ strings, byte strings and errors, and binds native
 * functions to script objects. Failures travel as the context's pending exception, so a caller of
 * a conversion checks JS_HasException, while jsError takes the exception off and turns it into
 * text. throwError goes the other way.
 */
#include "engine/value.h"

#include <cstdlib>
#include <string_view>

namespace qv {

namespace {

// The engine writes a lone UTF-16 surrogate as its three-byte form ED A0..BF xx,
// which is not UTF-8; each becomes U+FFFD (EF BF BD), of the same length.
void replaceLoneSurrogates(std::string& text) {
  // A following byte below 0xA0 is left alone, as ED 80..9F starts the ordinary characters U+D000
  // to U+D7FF. The replacement has the same length, so i stays valid.
  for (size_t i = text.find('\xED'); i != std::string::npos; i = text.find('\xED', i + 1)) {
    if (i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0xA0) {
      text.replace(i, 3, "\xEF\xBF\xBD");
    }
  }
}

}  // namespace

// Returns an empty string when the conversion throws and leaves that exception pending, so only
// JS_HasException tells a failure from an empty value.
std::string toStdString(JSContext* ctx, JSValueConst value) {
  size_t length = 0;
  const char* text = JS_ToCStringLen(ctx, &length, value);
  if (!text) return {};
  std::string out(text, length);
  JS_FreeCString(ctx, text);
  replaceLoneSurrogates(out);
  return out;
}

// Maps each byte to the character of the same number, U+0000 to U+00FF, written as UTF-8 for the
// engine. Byte 0xE9 becomes C3 A9: 0xE9 >> 6 is 3, and its low six bits are 0x29.
JSValue byteString(JSContext* ctx, std::string_view text) {
  std::string utf8;
  utf8.reserve(text.size());
  for (unsigned char byte : text) {
    if (byte < 0x80) {
      utf8 += static_cast<char>(byte);
    } else {
      utf8 += static_cast<char>(0xC0 | (byte >> 6));
      utf8 += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return JS_NewStringLen(ctx, utf8.data(), utf8.size());
}

// Reverses byteString. None means either a pending exception from the conversion or, with nothing
// pending, a character above U+00FF. An exception pending before the call would count as a failure
// too.
std::optional<std::string> byteStringBytes(JSContext* ctx, JSValueConst value) {
  std::string utf8 = toStdString(ctx, value);
  if (JS_HasException(ctx)) return std::nullopt;
  std::string bytes;
  bytes.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size(); ++i) {
    auto lead = static_cast<unsigned char>(utf8[i]);
    if (lead < 0x80) {
      bytes += static_cast<char>(lead);
    } else if ((lead == 0xC2 || lead == 0xC3) && i + 1 < utf8.size()) {
      // C2 and C3 are the only leads for U+0080 to U+00FF. C3 A9 gives 3 << 6 | 0x29, which is
      // 0xE9; U+0100 starts with C4 and is refused.
      bytes += static_cast<char>(((lead & 0x1F) << 6) | (utf8[++i] & 0x3F));
    } else {
      return std::nullopt;
    }
  }
  return bytes;
}

// Reads a flat array of name, value, name, value; a last name without a value is dropped. None
// comes with an exception pending.
std::optional<std::vector<std::pair<std::string, std::string>>> byteStringPairs(
    JSContext* ctx, JSValueConst array) {
  int64_t length = 0;
  if (JS_GetLength(ctx, array, &length)) return std::nullopt;
  std::vector<std::pair<std::string, std::string>> pairs;
  for (int64_t i = 0; i + 1 < length; i += 2) {
    JsValue name(ctx, JS_GetPropertyInt64(ctx, array, i));
    JsValue value(ctx, JS_GetPropertyInt64(ctx, array, i + 1));
    std::optional<std::string> nameBytes = byteStringBytes(ctx, name.get());
    std::optional<std::string> valueBytes = byteStringBytes(ctx, value.get());
    // Checked first so that an error thrown by a getter or conversion is kept and not replaced by
    // the TypeError below.
    if (JS_HasException(ctx)) return std::nullopt;
    if (!nameBytes || !valueBytes) {
      JS_ThrowTypeError(ctx, "header is not a ByteString");
      return std::nullopt;
    }
    pairs.emplace_back(std::move(*nameBytes), std::move(*valueBytes));
  }
  return pairs;
}

void* reallocHeapBlock(JSRuntime*, void*, void* block, size_t size) {
  // Size 0 is handled here because what realloc does with it differs between C libraries.
  if (size == 0) {
    std::free(block);
    return nullptr;
  }
  return std::realloc(block, size);
}

namespace {

// The name is held as a bare pointer, so its text must live as long as the bound function.
struct Binding {
  const char* name;
  int count;
  NativeFunc fn;
};

JSValue callBinding(JSContext* ctx, JSValueConst thisValue, int argc, JSValueConst* argv, int,
                    void* opaque) {
  const auto* binding = static_cast<const Binding*>(opaque);
  // fn receives no argument count, so this exact match is what lets it index argv up to count - 1.
  if (argc != binding->count) {
    return JS_ThrowTypeError(ctx, "%s expects %d arguments", binding->name, binding->count);
  }
  return binding->fn(ctx, thisValue, argv);
}

void freeBinding(void* opaque) { delete static_cast<Binding*>(opaque); }

// The string conversion of obj[name]; empty when it is undefined.
std::string memberText(JSContext* ctx, JSValueConst obj, const char* name) {
  JsValue member(ctx, JS_GetPropertyStr(ctx, obj, name));
  if (member.isException()) {
    // Takes the getter's exception off the context and frees it, so describing one error does not
    // leave another pending.
    JsValue(ctx, JS_GetException(ctx));
    return {};
  }
  if (JS_IsUndefined(member.get())) return {};
  std::string text = toStdString(ctx, member.get());
  if (JS_HasException(ctx)) JsValue(ctx, JS_GetException(ctx));
  return text;
}

// Whether value is an engine Error or a DOMException, which carries a name,
// a message and a stack as an Error does without being one.
bool isError(JSContext* ctx, JSValueConst value) {
  if (JS_IsError(value)) return true;
  if (!JS_IsObject(value)) return false;
  JSAtom name = JS_GetClassName(JS_GetRuntime(ctx), JS_GetClassID(value));
  if (name == JS_ATOM_NULL) return false;
  const char* text = JS_AtomToCString(ctx, name);
  bool domException = text && std::string_view(text) == "DOMException";
  JS_FreeCString(ctx, text);
  JS_FreeAtom(ctx, name);
  return domException;
}

}  // namespace

// The function owns the Binding and frees it through freeBinding when it is finalized; setting the
// property hands the function's reference to the object.
void bind(JSContext* ctx, JSValueConst object, const char* name, int count, NativeFunc fn) {
  auto* binding = new Binding{name, count, fn};
  JSValue function = JS_NewCClosure(ctx, callBinding, name, freeBinding, count, 0, binding);
  JS_SetPropertyStr(ctx, object, name, function);
}

// Clears the pending exception while reading it, so a second call gives the generic text. An Error
// with a cause reads "TypeError: x (cause: y)" with the stack on the next line; a thrown value
// that is no error is not converted.
Error jsError(JSContext* ctx) {
  if (!JS_HasException(ctx)) return Error("JavaScript execution failed");
  JsValue exception(ctx, JS_GetException(ctx));
  if (!isError(ctx, exception.get())) return Error("javascript exception");
  std::string text =
      memberText(ctx, exception.get(), "name") + ": " + memberText(ctx, exception.get(), "message");
  std::string cause = memberText(ctx, exception.get(), "cause");
  if (!cause.empty()) text += " (cause: " + cause + ")";
  std::string stack = memberText(ctx, exception.get(), "stack");
  if (!stack.empty()) text += "\n" + stack;
  return Error(std::move(text));
}

JSValue throwError(JSContext* ctx, const Error& error) {
  // The engine's formatted throw cuts a message at a NUL and after 255 bytes;
  // the message is therefore set afterwards, whole.
  JS_ThrowPlainError(ctx, "%s", "");
  // Takes the new error off the context to set its message, then throws the same object again. If
  // creating it failed, the exception may not be an object and is passed on unchanged.
  JsValue exception(ctx, JS_GetException(ctx));
  const std::string& text = error.text();
  if (JS_IsObject(exception.get()))
    JS_DefinePropertyValueStr(ctx, exception.get(), "message",
                              JS_NewStringLen(ctx, text.data(), text.size()),
                              JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE);
  return JS_Throw(ctx, exception.release());
}

}  // namespace qv
