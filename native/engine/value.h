// Ownership of engine values and the helpers that every host binding shares.
#pragma once

#include <quickjs.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"

namespace qv {

// Owns one reference to an engine value and frees it when it goes out of scope.
class JsValue {
 public:
  JsValue() = default;
  JsValue(JSContext* ctx, JSValue value) : ctx_(ctx), value_(value) {}
  JsValue(const JsValue&) = delete;
  JsValue& operator=(const JsValue&) = delete;
  JsValue(JsValue&& other) noexcept
      : ctx_(other.ctx_), value_(std::exchange(other.value_, JS_UNDEFINED)) {}
  JsValue& operator=(JsValue&& other) noexcept {
    if (this != &other) {
      reset();
      ctx_ = other.ctx_;
      value_ = std::exchange(other.value_, JS_UNDEFINED);
    }
    return *this;
  }
  ~JsValue() { reset(); }

  JSValueConst get() const { return value_; }
  bool isException() const { return JS_IsException(value_); }
  // Hands the reference to the caller.
  JSValue release() { return std::exchange(value_, JS_UNDEFINED); }
  void reset() {
    if (ctx_) JS_FreeValue(ctx_, std::exchange(value_, JS_UNDEFINED));
  }

 private:
  JSContext* ctx_ = nullptr;
  JSValue value_ = JS_UNDEFINED;
};

// The string conversion of value, as valid UTF-8 (a lone surrogate becomes
// U+FFFD); empty when the conversion throws (the exception is left pending).
std::string toStdString(JSContext* ctx, JSValueConst value);

// ByteStrings (HTTP header names and values): a string whose code units are
// the bytes of text (Latin-1), and the inverse, nothing when a code unit does
// not fit a byte (or the conversion throws).
JSValue byteString(JSContext* ctx, std::string_view text);
std::optional<std::string> byteStringBytes(JSContext* ctx, JSValueConst value);

// Reads a flat array [name, value, name, value, ...] of ByteStrings into
// pairs. Nothing, with an exception pending, when an element does not convert
// (TypeError "header is not a ByteString" for one that is no ByteString).
std::optional<std::vector<std::pair<std::string, std::string>>> byteStringPairs(JSContext* ctx,
                                                                                JSValueConst array);

// The engine's memory manager for a block from the C heap that an
// ArrayBuffer or typed array takes over: frees it at size 0, else resizes it.
void* reallocHeapBlock(JSRuntime*, void*, void* block, size_t size);

// A host function: receives the context, `this` and exactly the bound number of
// arguments, and returns one engine value. It fails by setting the pending
// exception and returning JS_EXCEPTION.
using NativeFunc = JSValue (*)(JSContext* ctx, JSValueConst thisValue, JSValueConst* argv);

// Sets object[name] to a new engine function that demands exactly `count`
// arguments (else TypeError "%s expects %d arguments") and then calls fn.
void bind(JSContext* ctx, JSValueConst object, const char* name, int count, NativeFunc fn);

// Takes the pending exception (clearing it) and turns it into an error with the
// name, message, cause and stack of an Error object.
Error jsError(JSContext* ctx);

// Throws a plain Error carrying an error's text; returns JS_EXCEPTION.
JSValue throwError(JSContext* ctx, const Error& error);

}  // namespace qv
