#include "language/tree_codec.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/value.h"
#include "platform/thread.h"

namespace qv {
namespace {

class TreeCodecTest : public testing::Test {
 protected:
  TreeCodecTest() : rt_(JS_NewRuntime()), ctx_(JS_NewContext(rt_)) {
    eval(R"(
      class Node { constructor(kind) { this.kind = kind; this.parent = undefined; } }
      globalThis.Node = Node;
      globalThis.given = function given() {};
      globalThis.other = function other() {};
      globalThis.specials = [Object.prototype, Node.prototype, given];
    )");
  }
  ~TreeCodecTest() override {
    JS_FreeContext(ctx_);
    JS_FreeRuntime(rt_);
  }

  JsValue eval(const std::string& code) {
    JsValue value(ctx_, JS_Eval(ctx_, code.c_str(), code.size(), "<test>", JS_EVAL_TYPE_GLOBAL));
    EXPECT_FALSE(value.isException()) << jsError(ctx_).text();
    return value;
  }

  // The bytes of the value of `code`, with the global `specials`.
  std::optional<std::string> encode(const std::string& code) {
    JsValue root = eval("(" + code + ")");
    JsValue specials = eval("specials");
    std::optional<std::string> bytes = encodeTree(ctx_, root.get(), specials.get());
    EXPECT_FALSE(JS_HasException(ctx_));
    return bytes;
  }

  // Decodes bytes with the value of `specialsCode` into the global `copy`;
  // false when the bytes are refused.
  bool decode(std::string_view bytes, const std::string& specialsCode = "specials") {
    JsValue specials = eval(specialsCode);
    JSValue copy = decodeTree(ctx_, bytes, specials.get());
    EXPECT_FALSE(JS_IsException(copy));
    EXPECT_FALSE(JS_HasException(ctx_));
    if (JS_IsUndefined(copy)) return false;
    JsValue global(ctx_, JS_GetGlobalObject(ctx_));
    JS_SetPropertyStr(ctx_, global.get(), "copy", copy);
    return true;
  }

  bool holds(const std::string& check) { return JS_ToBool(ctx_, eval(check).get()) == 1; }

  JSRuntime* rt_;
  JSContext* ctx_;
};

TEST_F(TreeCodecTest, RoundTripKeepsValuesPrototypesAndSharing) {
  struct Case {
    const char* root;
    const char* check;  // of the decoded `copy`
  };
  const Case cases[] = {
      // Prototypes from the specials, own properties in order, undefined ones kept.
      {"new Node(3)",
       "copy instanceof Node && Object.keys(copy).join() === 'kind,parent' && "
       "copy.kind === 3 && 'parent' in copy"},
      {"{ a: { b: [new Node(1)] } }", "copy.a.b[0] instanceof Node && copy.a.b[0].kind === 1"},
      // Arrays with named properties, and every kind of plain value.
      {"Object.assign([1, 'a', null, true, false, undefined, 2.5, -7, 2 ** 31, -0, NaN, 1e300], "
       "{ pos: 3, end: 9 })",
       "copy.length === 12 && copy.pos === 3 && copy.end === 9 && copy[1] === 'a' && "
       "copy[2] === null && copy[3] === true && copy[4] === false && 5 in copy && "
       "copy[5] === undefined && copy[6] === 2.5 && copy[7] === -7 && copy[8] === 2 ** 31 && "
       "Object.is(copy[9], -0) && Number.isNaN(copy[10]) && copy[11] === 1e300 && "
       "Object.keys(copy).join() === '0,1,2,3,4,5,6,7,8,9,10,11,pos,end'"},
      // Shared and circular references stay shared and circular.
      {"(() => { const a = new Node(1); const root = { a, b: [a] }; root.self = root; "
       "a.parent = root; return root; })()",
       "copy.a === copy.b[0] && copy.self === copy && copy.a.parent === copy"},
      {"(() => { const list = [1]; return { x: list, y: list }; })()", "copy.x === copy.y"},
      // Maps and Sets, with their order.
      {"new Map([['k', { v: 1 }], [2, 'x'], ['self', 'k']])",
       "copy instanceof Map && [...copy.keys()].join() === 'k,2,self' && copy.get('k').v === 1 && "
       "copy.get(2) === 'x'"},
      {"{ names: new Set(['b', 'a']), m: new Map() }",
       "copy.names instanceof Set && [...copy.names].join() === 'b,a' && copy.m.size === 0"},
      // Strings exactly: a lone surrogate, astral, Latin-1, empty, repeated.
      {"['x\\uD800y', '\\uDC00', '😀', 'é', '', 'rep', 'rep', 'a\\u0000b']",
       "copy[0] === 'x\\uD800y' && copy[1] === '\\uDC00' && copy[2] === '😀' && "
       "copy[3] === 'é' && copy[4] === '' && copy[5] === 'rep' && copy[6] === 'rep' && "
       "copy[7] === 'a\\u0000b'"},
      // A special value is written as its place and read as the one given then.
      {"{ f: given, proto: Node.prototype }", "copy.f === given && copy.proto === Node.prototype"},
  };
  for (const Case& c : cases) {
    std::optional<std::string> bytes = encode(c.root);
    ASSERT_TRUE(bytes) << c.root;
    ASSERT_TRUE(decode(*bytes)) << c.root;
    EXPECT_TRUE(holds(c.check)) << c.root;
  }
}

TEST_F(TreeCodecTest, SpecialsAreReplacedOnReading) {
  std::optional<std::string> bytes = encode("{ f: given }");
  ASSERT_TRUE(bytes);
  ASSERT_TRUE(decode(*bytes, "[Object.prototype, Node.prototype, other]"));
  EXPECT_TRUE(holds("copy.f === other"));
}

TEST_F(TreeCodecTest, RefusesWhatItCannotCarry) {
  const char* refused[] = {
      "{ f: other }",               // a function that is no special
      "{ get x() { return 1; } }",  // a getter
      "Object.defineProperty({}, 'x', { value: 1, enumerable: true })",  // read-only
      "{ when: new Date(0) }",                                           // an engine class
      "{ s: Symbol('s') }",                                              // a symbol
      "{ n: 1n }",                                                       // a BigInt
      "new (class Other {})()",                                          // a prototype not listed
      "Object.create(null)",                                             // no prototype
      "(() => { class Sub extends Array {} return new Sub(); })()",      // an array of another kind
  };
  for (const char* root : refused) EXPECT_FALSE(encode(root)) << root;
}

// A graph nested past the stack budget is refused, on a stack that holds it.
TEST_F(TreeCodecTest, RefusesWhatNestsTooDeep) {
  std::optional<std::string> bytes = std::string("unset");
  ASSERT_FALSE(platform::runOnThread(size_t{256} << 20, [&] {
    JS_UpdateStackTop(rt_);
    bytes = encode("(() => { let v = {}; for (let i = 0; i < 3e5; i++) v = { v }; return v; })()");
  }));
  JS_UpdateStackTop(rt_);
  EXPECT_FALSE(bytes);
}

TEST_F(TreeCodecTest, MalformedBytesReadAsNothing) {
  std::optional<std::string> bytes =
      encode("{ a: [new Node(1), 'text', 2.5], m: new Map([['k', new Set([1])]]), f: given }");
  ASSERT_TRUE(bytes);
  // Every cut, and trailing bytes.
  for (size_t size = 0; size < bytes->size(); size++) {
    EXPECT_FALSE(decode(std::string_view(*bytes).substr(0, size))) << size;
  }
  EXPECT_FALSE(decode(*bytes + '\0'));
  // A special that the reader was not given.
  EXPECT_FALSE(decode(*bytes, "[Object.prototype, Node.prototype]"));
  // Every single byte changed to each value either reads as some graph or as
  // nothing; never a crash or a pending exception.
  for (size_t at = 0; at < bytes->size(); at++) {
    for (int byte : {0x00, 0x07, 0x0C, 0x0D, 0x7F, 0x80, 0xFF}) {
      std::string changed = *bytes;
      changed[at] = static_cast<char>(byte);
      decode(changed);
    }
  }
}

}  // namespace
}  // namespace qv
