/*
 * Replaces a context's JSON.stringify by a function that writes plain data straight into a string
 * and hands everything else to the engine's own. installJsonStringify binds the original function,
 * the two prototypes and a sample object and array to the replacement, and stringify builds a
 * PlainJsonWriter from them on a call without options. The writer walks the value recursively and
 * appends to one buffer. It reads properties through their descriptors, so no getter or toJSON
 * runs, and after a refusal the engine can start from the beginning without the script noticing.
 */
#include "engine/json_stringify.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/value.h"

namespace qv {

namespace {

// Deeper data (and every cycle) goes to the engine's JSON.stringify.
constexpr int kMaxDepth = 128;

// What the writer compares objects with, found when JSON.stringify is replaced.
struct PlainKinds {
  JSClassID objectClass;
  JSClassID arrayClass;
  JSValueConst objectPrototype;
  JSValueConst arrayPrototype;
};

// Whether object has an own property atom, looked up without running code:
// object is ordinary.
bool hasOwn(JSContext* ctx, JSValueConst object, JSAtom atom) {
  JSPropertyDescriptor descriptor;
  int found = JS_GetOwnProperty(ctx, &descriptor, object, atom);
  // A failed lookup counts as found, so that callers treat the object as not plain; the exception
  // stays pending for stringify to return.
  if (found <= 0) return found < 0;
  JS_FreeValue(ctx, descriptor.value);
  JS_FreeValue(ctx, descriptor.getter);
  JS_FreeValue(ctx, descriptor.setter);
  return true;
}

// Writes plain data as JSON; gives up (false) at the first thing that is not
// plain, having run no code of the script's.
class PlainJsonWriter {
 public:
  // Keeps kinds by reference, so it must outlive the writer.
  PlainJsonWriter(JSContext* ctx, const PlainKinds& kinds)
      : ctx_(ctx), kinds_(kinds), toJson_(JS_NewAtom(ctx, "toJSON")) {}
  PlainJsonWriter(const PlainJsonWriter&) = delete;
  PlainJsonWriter& operator=(const PlainJsonWriter&) = delete;
  ~PlainJsonWriter() { JS_FreeAtom(ctx_, toJson_); }

  // Whether JSON.stringify of the global prototypes' objects is theirs alone.
  bool prototypesArePlain() {
    // Plain instances can inherit toJSON only from these two, so one check before the walk is
    // enough and the instances are then checked just for their own. The walk runs no script code,
    // so the answer holds until its end.
    JsValue arrayPrototypeParent(ctx_, JS_GetPrototype(ctx_, kinds_.arrayPrototype));
    return JS_VALUE_GET_PTR(arrayPrototypeParent.get()) ==
               JS_VALUE_GET_PTR(kinds_.objectPrototype) &&
           !hasOwn(ctx_, kinds_.objectPrototype, toJson_) &&
           !hasOwn(ctx_, kinds_.arrayPrototype, toJson_);
  }

  enum class Outcome { kWritten, kNothing, kNotPlain };

  // Appends value's text; kNothing for a value that has none (undefined, a symbol).
  Outcome write(JSValueConst value, int depth) {
    switch (JS_VALUE_GET_NORM_TAG(value)) {
      case JS_TAG_INT:
        out += std::to_string(JS_VALUE_GET_INT(value));
        return Outcome::kWritten;
      case JS_TAG_FLOAT64:
        return writeDouble(value);
      case JS_TAG_BOOL:
        out += JS_VALUE_GET_BOOL(value) ? "true" : "false";
        return Outcome::kWritten;
      case JS_TAG_NULL:
        out += "null";
        return Outcome::kWritten;
      case JS_TAG_UNDEFINED:
      case JS_TAG_SYMBOL:
        return Outcome::kNothing;
      case JS_TAG_OBJECT:
        // The outermost value has depth 0, so 128 nested containers are written and one more is
        // refused. This is also what ends the walk of a cycle.
        if (depth >= kMaxDepth) return Outcome::kNotPlain;
        // Comparing classes keeps out proxies, dates, boxed primitives and functions, whose text
        // follows other rules.
        if (JS_GetClassID(value) == kinds_.arrayClass) return writeArray(value, depth);
        if (JS_GetClassID(value) == kinds_.objectClass) return writeObject(value, depth);
        return Outcome::kNotPlain;
      default:
        if (!JS_IsString(value)) return Outcome::kNotPlain;
        return writeString(value) ? Outcome::kWritten : Outcome::kNotPlain;
    }
  }

  std::string out;

 private:
  Outcome writeDouble(JSValueConst value) {
    if (!std::isfinite(JS_VALUE_GET_FLOAT64(value))) {
      out += "null";
      return Outcome::kWritten;
    }
    size_t size = 0;
    // The engine's own conversion gives its exact digits and form, such as 1e+21, and 0 for -0.
    const char* text = JS_ToCStringLen(ctx_, &size, value);
    if (!text) return Outcome::kNotPlain;
    out.append(text, size);
    JS_FreeCString(ctx_, text);
    return Outcome::kWritten;
  }

  // Quotes a string as the engine does: the short escapes, \u00XX for the
  // other control characters, \uXXXX (lower case) for a lone surrogate.
  bool writeString(JSValueConst value) {
    size_t size = 0;
    const char* text = JS_ToCStringLen(ctx_, &size, value);
    if (!text) return false;
    out += '"';
    for (size_t i = 0; i < size; ++i) {
      const auto c = static_cast<unsigned char>(text[i]);
      switch (c) {
        case '"':
          out += "\\\"";
          break;
        case '\\':
          out += "\\\\";
          break;
        case '\b':
          out += "\\b";
          break;
        case '\f':
          out += "\\f";
          break;
        case '\n':
          out += "\\n";
          break;
        case '\r':
          out += "\\r";
          break;
        case '\t':
          out += "\\t";
          break;
        default:
          if (c < 0x20) {
            appendUnitEscape(c);
          } else if (c == 0xED && i + 2 < size && static_cast<unsigned char>(text[i + 1]) >= 0xA0) {
            // The engine's UTF-8 form of a lone surrogate.
            appendUnitEscape(0xD000 | (static_cast<unsigned char>(text[i + 1]) & 0x3F) << 6 |
                             (static_cast<unsigned char>(text[i + 2]) & 0x3F));
            i += 2;
          } else {
            out += static_cast<char>(c);
          }
      }
    }
    out += '"';
    JS_FreeCString(ctx_, text);
    return true;
  }

  void appendUnitEscape(unsigned unit) {
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\u%04x", unit);
    out += escape;
  }

  bool hasPrototype(JSValueConst object, JSValueConst prototype) {
    JsValue own(ctx_, JS_GetPrototype(ctx_, object));
    return JS_VALUE_GET_PTR(own.get()) == JS_VALUE_GET_PTR(prototype);
  }

  Outcome writeArray(JSValueConst array, int depth) {
    if (!hasPrototype(array, kinds_.arrayPrototype) || hasOwn(ctx_, array, toJson_))
      return Outcome::kNotPlain;
    int64_t length = 0;
    if (JS_GetLength(ctx_, array, &length) < 0 || length > INT32_MAX) return Outcome::kNotPlain;
    out += '[';
    for (int64_t i = 0; i < length; ++i) {
      if (i > 0) out += ',';
      JSAtom index = JS_NewAtomUInt32(ctx_, static_cast<uint32_t>(i));
      // A hole has no own property and is refused, because its value could come from a prototype.
      Outcome element = writeOwnDataProperty(array, index, depth);
      JS_FreeAtom(ctx_, index);
      if (element == Outcome::kNotPlain) return element;
      // An array keeps the place of undefined or a symbol: [undefined, 1] gives [null,1].
      if (element == Outcome::kNothing) out += "null";
    }
    out += ']';
    return Outcome::kWritten;
  }

  Outcome writeObject(JSValueConst object, int depth) {
    if (!hasPrototype(object, kinds_.objectPrototype) || hasOwn(ctx_, object, toJson_))
      return Outcome::kNotPlain;
    JSPropertyEnum* keys = nullptr;
    uint32_t count = 0;
    if (JS_GetOwnPropertyNames(ctx_, &keys, &count, object, JS_GPN_STRING_MASK | JS_GPN_ENUM_ONLY) <
        0)
      return Outcome::kNotPlain;
    Outcome outcome = Outcome::kWritten;
    out += '{';
    bool first = true;
    for (uint32_t i = 0; i < count && outcome != Outcome::kNotPlain; ++i) {
      // Marks the end of the text before the comma and key, so that a member without a value can
      // be taken back whole. For {a: undefined, b: 1} the key a is written and cut off again,
      // first stays true, and b follows the brace without a comma.
      const size_t start = out.size();
      if (!first) out += ',';
      JsValue key(ctx_, JS_AtomToString(ctx_, keys[i].atom));
      if (key.isException() || !writeString(key.get())) {
        outcome = Outcome::kNotPlain;
        break;
      }
      out += ':';
      Outcome member = writeOwnDataProperty(object, keys[i].atom, depth);
      if (member == Outcome::kNotPlain) outcome = member;
      if (member == Outcome::kNothing) out.resize(start);
      if (member == Outcome::kWritten) first = false;
    }
    // The loop ends by break or by its condition, not by return, so the key list is freed after a
    // refusal too. The text is then incomplete, and stringify drops it.
    JS_FreePropertyEnum(ctx_, keys, count);
    out += '}';
    return outcome;
  }

  // The value of an own data property; a missing one or an accessor is not plain.
  Outcome writeOwnDataProperty(JSValueConst object, JSAtom atom, int depth) {
    JSPropertyDescriptor descriptor;
    // The descriptor is filled only when the property is found, so its three values are there to
    // be owned only past this line.
    if (JS_GetOwnProperty(ctx_, &descriptor, object, atom) <= 0) return Outcome::kNotPlain;
    JsValue value(ctx_, descriptor.value);
    JsValue getter(ctx_, descriptor.getter);
    JsValue setter(ctx_, descriptor.setter);
    if (descriptor.flags & JS_PROP_GETSET) return Outcome::kNotPlain;
    return write(value.get(), depth + 1);
  }

  JSContext* ctx_;
  const PlainKinds& kinds_;
  JSAtom toJson_;
};

// JSON.stringify(value): the writer's text when value is plain data, else the
// engine's own (data[0]); data[1] and data[2] are the global Object and Array
// prototypes, data[3] and data[4] an object and an array showing their classes.
JSValue stringify(JSContext* ctx, JSValueConst thisValue, int argc, JSValueConst* argv, int,
                  JSValueConst* data) {
  // A null replacer is the same as none, so JSON.stringify(x, null) can still use the writer,
  // while JSON.stringify(x, null, 2) goes to the engine for its indentation.
  const bool options = (argc > 1 && !JS_IsUndefined(argv[1]) && !JS_IsNull(argv[1])) ||
                       (argc > 2 && !JS_IsUndefined(argv[2]));
  if (argc > 0 && !options) {
    PlainKinds kinds{JS_GetClassID(data[3]), JS_GetClassID(data[4]), data[1], data[2]};
    PlainJsonWriter writer(ctx, kinds);
    if (writer.prototypesArePlain()) {
      switch (writer.write(argv[0], 0)) {
        case PlainJsonWriter::Outcome::kWritten:
          return JS_NewStringLen(ctx, writer.out.data(), writer.out.size());
        case PlainJsonWriter::Outcome::kNothing:
          return JS_UNDEFINED;
        case PlainJsonWriter::Outcome::kNotPlain:
          break;
      }
    }
    // A refusal may come from an engine failure, such as running out of memory. Its exception is
    // returned here instead of calling the engine's function with it still pending.
    if (JS_HasException(ctx)) return JS_EXCEPTION;
  }
  return JS_Call(ctx, data[0], thisValue, argc, argv);
}

}  // namespace

bool installJsonStringify(JSContext* ctx) {
  JsValue global(ctx, JS_GetGlobalObject(ctx));
  JsValue json(ctx, JS_GetPropertyStr(ctx, global.get(), "JSON"));
  JsValue original(ctx, JS_GetPropertyStr(ctx, json.get(), "stringify"));
  // A fresh object and array lead to the context's built-in prototypes without the global names
  // Object and Array, which a script can reassign.
  JsValue object(ctx, JS_NewObject(ctx));
  JsValue array(ctx, JS_NewArray(ctx));
  JsValue objectPrototype(ctx, JS_GetPrototype(ctx, object.get()));
  JsValue arrayPrototype(ctx, JS_GetPrototype(ctx, array.get()));
  if (json.isException() || original.isException() || object.isException() || array.isException())
    return false;
  JSValueConst data[] = {original.get(), objectPrototype.get(), arrayPrototype.get(), object.get(),
                         array.get()};
  JSValue replacement = JS_NewCFunctionData2(ctx, stringify, "stringify", 3, 0, 5, data);
  if (JS_IsException(replacement)) return false;
  // Not enumerable, as the built-in property is. The call takes over replacement even when it
  // fails, so it is not freed here.
  return JS_DefinePropertyValueStr(ctx, json.get(), "stringify", replacement,
                                   JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE) >= 0;
}

}  // namespace qv
