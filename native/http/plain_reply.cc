/*
 * Turns a script's reply object straight into a WebResponse, without making JSON text, when its
 * values can be read without running script code. read first checks the object and that
 * JSON.stringify is still the function found at construction, then walks the members with
 * eachMember, where kindOf sorts the values and memberOf the names. A value that cannot be taken
 * this way gives an empty result. awaitsAsItIs answers a separate question with the same walk of
 * the prototype chain.
 */
#include "http/plain_reply.h"

#include <cmath>
#include <string_view>

#include "base/text.h"
#include "engine/value.h"

namespace qv {

namespace {

// An own data property found without running script code: nothing when it
// is missing, an accessor, or the object is a proxy.
std::optional<JsValue> ownData(JSContext* ctx, JSValueConst object, JSAtom name) {
  // A proxy must be turned away before JS_GetOwnProperty, which would run its trap.
  if (!JS_IsObject(object) || JS_IsProxy(object)) return std::nullopt;
  JSPropertyDescriptor desc;
  int found = JS_GetOwnProperty(ctx, &desc, object, name);
  if (found <= 0) return std::nullopt;
  // The descriptor hands over references; wrapping them before the accessor check frees them on
  // both ways out.
  JsValue value(ctx, desc.value), getter(ctx, desc.getter), setter(ctx, desc.setter);
  if (desc.flags & JS_PROP_GETSET) return std::nullopt;
  return value;
}

// What the reply decoder sees of a primitive in the JSON text.
enum class Kind { Omitted, Null, Integer, String, Other, NotPlain };

Kind kindOf(JSValueConst value, int64_t& integer) {
  switch (JS_VALUE_GET_NORM_TAG(value)) {
    case JS_TAG_UNDEFINED:
    case JS_TAG_SYMBOL:
      return Kind::Omitted;
    case JS_TAG_NULL:
      return Kind::Null;
    case JS_TAG_BOOL:
      return Kind::Other;
    case JS_TAG_INT:
      integer = JS_VALUE_GET_INT(value);
      return Kind::Integer;
    case JS_TAG_FLOAT64: {
      double number = JS_VALUE_GET_FLOAT64(value);
      if (!std::isfinite(number)) return Kind::Null;  // written as null
      // The bounds are those of int64_t, with 2^63 itself left out, so that the cast below is
      // defined. 200.0 becomes the integer 200, while 200.5 is Other.
      if (number != std::trunc(number) || number < -0x1p63 || number >= 0x1p63) return Kind::Other;
      integer = static_cast<int64_t>(number);
      return Kind::Integer;
    }
    case JS_TAG_STRING:
      return Kind::String;
    default:
      return Kind::NotPlain;  // objects, BigInt
  }
}

}  // namespace

PlainReplyReader::PlainReplyReader(JSContext* ctx)
    : ctx_(ctx),
      stringify_(JS_UNDEFINED),
      toJson_(ctx, "toJSON"),
      then_(ctx, "then"),
      json_(ctx, "JSON"),
      stringifyName_(ctx, "stringify"),
      status_(ctx, "status"),
      headers_(ctx, "headers"),
      body_(ctx, "body") {
  // A fresh object shows the class id that ordinary objects carry, for isPlainObject to compare
  // with; arrays have another.
  JsValue probe(ctx, JS_NewObject(ctx));
  objectClass_ = JS_GetClassID(probe.get());
  JsValue global(ctx, JS_GetGlobalObject(ctx));
  JsValue json(ctx, JS_GetPropertyStr(ctx, global.get(), "JSON"));
  // This reference is held until the destructor, so the function's address cannot pass to another
  // object while stringifyIsOwn compares by it.
  stringify_ = JS_GetPropertyStr(ctx, json.get(), "stringify");
}

PlainReplyReader::~PlainReplyReader() { JS_FreeValue(ctx_, stringify_); }

bool PlainReplyReader::stringifyIsOwn() {
  JsValue global(ctx_, JS_GetGlobalObject(ctx_));
  std::optional<JsValue> json = ownData(ctx_, global.get(), json_.get());
  if (!json) return false;
  std::optional<JsValue> stringify = ownData(ctx_, json->get(), stringifyName_.get());
  return stringify && JS_IsObject(stringify->get()) &&
         JS_VALUE_GET_PTR(stringify->get()) == JS_VALUE_GET_PTR(stringify_);
}

bool PlainReplyReader::isPlainObject(JSValueConst value) {
  // JSON.stringify looks up toJSON along the whole chain.
  return JS_GetClassID(value) == objectClass_ && chainLacks(value, toJson_.get());
}

// Awaiting an object without a then gives the object itself. chainLacks is true for a primitive,
// so the object test is needed to turn primitives away.
bool PlainReplyReader::awaitsAsItIs(JSValueConst value) {
  return JS_IsObject(value) && chainLacks(value, then_.get());
}

// False also when it cannot tell: a proxy on the chain or a failed lookup. current owns what it
// holds, so the borrowed value is duplicated first.
bool PlainReplyReader::chainLacks(JSValueConst value, JSAtom name) {
  JsValue current(ctx_, JS_DupValue(ctx_, value));
  while (JS_IsObject(current.get())) {
    if (JS_IsProxy(current.get())) return false;
    JSPropertyDescriptor desc;
    int found = JS_GetOwnProperty(ctx_, &desc, current.get(), name);
    if (found < 0) return false;
    if (found > 0) {
      JS_FreeValue(ctx_, desc.value);
      JS_FreeValue(ctx_, desc.getter);
      JS_FreeValue(ctx_, desc.setter);
      return false;
    }
    current = JsValue(ctx_, JS_GetPrototype(ctx_, current.get()));
  }
  // The chain ends in null when the name was not found; a failed step to the prototype leaves an
  // exception instead.
  return !current.isException();
}

namespace {

// Calls visit(name, value) for each own enumerable property in the order
// JSON.stringify takes them; false when one is an accessor or visit says so.
template <typename Visit>
bool eachMember(JSContext* ctx, JSValueConst object, Visit&& visit) {
  JSPropertyEnum* names = nullptr;
  uint32_t count = 0;
  if (JS_GetOwnPropertyNames(ctx, &names, &count, object, JS_GPN_STRING_MASK | JS_GPN_ENUM_ONLY)) {
    return false;
  }
  bool ok = true;
  // A refusal stops the loop through ok instead of returning, so that the names are still freed.
  // The value lent to visit lives for one round; visit must copy what it keeps.
  for (uint32_t i = 0; i < count && ok; ++i) {
    std::optional<JsValue> value = ownData(ctx, object, names[i].atom);
    ok = value && visit(names[i].atom, value->get());
  }
  JS_FreePropertyEnum(ctx, names, count);
  return ok;
}

std::string atomText(JSContext* ctx, JSAtom atom) {
  JsValue name(ctx, JS_AtomToString(ctx, atom));
  return toStdString(ctx, name.get());
}

}  // namespace

PlainReplyReader::Member PlainReplyReader::memberOf(JSAtom atom) {
  // The names as a reply usually spells them are told apart without their text.
  if (atom == status_.get()) return Member::Status;
  if (atom == body_.get()) return Member::Body;
  if (atom == headers_.get()) return Member::Headers;
  // Reached by other spellings, such as "Status", and by unknown names.
  std::string name = atomText(ctx_, atom);
  if (equalsIgnoringAsciiCase(name, "status")) return Member::Status;
  if (equalsIgnoringAsciiCase(name, "body")) return Member::Body;
  if (equalsIgnoringAsciiCase(name, "headers")) return Member::Headers;
  return Member::Other;
}

std::optional<WebResponse> PlainReplyReader::read(JSValueConst value) {
  if (!isPlainObject(value) || !stringifyIsOwn()) return std::nullopt;
  WebResponse reply;
  // Adds to the map without emptying it, so members named headers and Headers are merged.
  auto readHeaders = [&](JSValueConst headers) {
    if (!isPlainObject(headers)) return false;
    return eachMember(ctx_, headers, [&](JSAtom atom, JSValueConst item) {
      int64_t unused = 0;
      switch (kindOf(item, unused)) {
        case Kind::Omitted:
          return true;
        case Kind::Null:
          // A null leaves a header with an empty value, unlike undefined, which adds none.
          reply.headers[atomText(ctx_, atom)].clear();
          return true;
        case Kind::String:
          reply.headers[atomText(ctx_, atom)] = toStdString(ctx_, item);
          return true;
        default:
          return false;
      }
    });
  };
  bool plain = eachMember(ctx_, value, [&](JSAtom atom, JSValueConst member) {
    int64_t integer = 0;
    Kind kind = kindOf(member, integer);
    switch (memberOf(atom)) {
      case Member::Status:
        // Null or undefined keeps the status set so far; a fraction or a string refuses the whole
        // object. With status 200 and then Status 404, the later one stands.
        if (kind == Kind::Integer) reply.status = integer;
        return kind == Kind::Integer || kind == Kind::Null || kind == Kind::Omitted;
      case Member::Body:
        if (kind == Kind::String) reply.body = toStdString(ctx_, member);
        return kind == Kind::String || kind == Kind::Null || kind == Kind::Omitted;
      case Member::Headers:
        if (kind == Kind::Null) reply.headers.clear();
        if (kind == Kind::NotPlain && JS_IsObject(member)) return readHeaders(member);
        return kind == Kind::Null || kind == Kind::Omitted;
      case Member::Other:
        // An unknown primitive is ignored. An object could bring a toJSON or getter of its own,
        // and a BigInt makes JSON.stringify throw, so both refuse the reply.
        return kind != Kind::NotPlain;
    }
    return false;
  });
  // One unsigned comparison admits 200 to 599: 599 gives 399 and passes, 600 gives 400, and 199
  // wraps round to a huge number.
  if (!plain || uint64_t(reply.status) - 200 > 399 || !fitsHeaderFields(reply)) return std::nullopt;
  return reply;
}

}  // namespace qv
