/*
 * Checks parseJsonText in a live engine context: what it accepts is turned back into JSON by the
 * engine and compared, and what it declines must leave no exception pending. The fixture gives
 * each test its own runtime and context, so nothing carries over between them. The cases cover
 * values, malformed texts and the nesting limit.
 */
#include "engine/json_parse.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/value.h"

namespace qv {
namespace {

class JsonParseTest : public testing::Test {
 protected:
  JsonParseTest() : rt_(JS_NewRuntime()), ctx_(JS_NewContext(rt_)) {}
  ~JsonParseTest() override {
    JS_FreeContext(ctx_);
    JS_FreeRuntime(rt_);
  }

  // The engine's JSON text of what parseJsonText made of text; "declined"
  // when it made nothing (with nothing pending).
  std::string reparsed(const std::string& text) {
    std::optional<JSValue> value = parseJsonText(ctx_, text);
    EXPECT_FALSE(JS_HasException(ctx_)) << text;
    if (!value) return "declined";
    JsValue owned(ctx_, *value);
    JsValue json(ctx_, JS_JSONStringify(ctx_, owned.get(), JS_UNDEFINED, JS_UNDEFINED));
    return toStdString(ctx_, json.get());
  }

  JSRuntime* rt_;
  JSContext* ctx_;
};

TEST_F(JsonParseTest, MakesValuesOfJson) {
  struct Case {
    std::string text, json;
  };
  // The index key 10 comes first in the engine's property order, while b keeps its first place
  // with its last value. 1e400 becomes infinity and so null, and 2147483648 is one past the int32
  // range.
  for (const Case& c : std::initializer_list<Case>{
           {R"({"b":1,"a":[true,null,"x\u00e9\n"],"b":2,"10":{}})",
            R"({"10":{},"b":2,"a":[true,null,"xé\n"]})"},
           {" [ -0 , 1e400 , 2147483648 , 0.5 ] ", "[0,null,2147483648,0.5]"},
           {R"("\ud800")", R"("\ud800")"},
       }) {
    EXPECT_EQ(reparsed(c.text), c.json) << c.text;
  }
}

// What is not JSON goes to the engine's parser, which words the error.
TEST_F(JsonParseTest, DeclinesWhatIsNotJson) {
  // The literal before 1 is split because the hex escape would otherwise take the 1 as another
  // digit. The last text states its length of 5 so that the NUL byte stays inside.
  for (const std::string& text : std::initializer_list<std::string>{"",
                                                                    "{",
                                                                    "[1,]",
                                                                    "01",
                                                                    "1.",
                                                                    "tru",
                                                                    "\"\\x\"",
                                                                    "\"\t\"",
                                                                    "{a:1}",
                                                                    "1 2",
                                                                    "\x0b"
                                                                    "1",
                                                                    {"\"a\0b\"", 5}})
    EXPECT_EQ(reparsed(text), "declined") << text;
}

// Nesting deeper than the parser goes is the engine's to parse or to refuse.
TEST_F(JsonParseTest, DeclinesNestingPastItsDepth) {
  // The 0 matters: an empty innermost pair is read without being opened and would not count
  // towards the depth.
  auto nested = [](int depth) { return std::string(depth, '[') + "0" + std::string(depth, ']'); };
  EXPECT_NE(reparsed(nested(1000)), "declined");
  EXPECT_EQ(reparsed(nested(1001)), "declined");
}

}  // namespace
}  // namespace qv
