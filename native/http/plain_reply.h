// A script's reply read straight from its engine object, without the JSON
// text in between, wherever that text would say exactly what the object holds.
#pragma once

#include <quickjs.h>

#include <optional>

#include "engine/atom.h"
#include "http/reply.h"

namespace qv {

// Lives on the engine thread and must be destroyed before the context is
// freed: it holds the engine's own JSON.stringify to tell it from a
// replacement.
class PlainReplyReader {
 public:
  explicit PlainReplyReader(JSContext* ctx);
  PlainReplyReader(const PlainReplyReader&) = delete;
  PlainReplyReader& operator=(const PlainReplyReader&) = delete;
  ~PlainReplyReader();

  // The valid reply that value holds when value is plain: an ordinary object
  // whose own enumerable properties are data properties, with no toJSON on
  // its prototype chain, whose "headers" member (in any case) is such an
  // object of primitives and whose other members are primitives other than
  // BigInt, while JSON.stringify is still the engine's own. Reading it runs
  // no script code. Nothing otherwise, also for a plain but invalid reply
  // (a status outside 200..599, a header too long for a field):
  // the JSON path then gives the same outcome and the same error as before.
  std::optional<WebResponse> read(JSValueConst value);

  // Whether awaiting value would give value itself without looking up
  // anything that script code could see or change: an object with no "then"
  // along its prototype chain and no proxy on it.
  bool awaitsAsItIs(JSValueConst value);

 private:
  enum class Member { Status, Headers, Body, Other };

  bool isPlainObject(JSValueConst value);
  // Whether no object along value's prototype chain has an own property
  // name, found without running script code; false for a proxy on the chain.
  bool chainLacks(JSValueConst value, JSAtom name);
  bool stringifyIsOwn();
  // Which member of a reply a property name is, without regard to case.
  Member memberOf(JSAtom name);

  JSContext* ctx_;
  JSValue stringify_;
  JSClassID objectClass_;
  JsAtom toJson_, then_, json_, stringifyName_, status_, headers_, body_;
};

}  // namespace qv
