/*
 * Builds request objects in a fresh engine and inspects them from script code. The json helper
 * stores the object as the global "request", evaluates a check on it and returns the check's
 * result followed by the object's JSON text, so one comparison covers both.
 */
#include "http/request_object.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/value.h"

namespace qv {
namespace {

class RequestObjectTest : public testing::Test {
 protected:
  RequestObjectTest() : rt_(JS_NewRuntime()), ctx_(JS_NewContext(rt_)) {}
  ~RequestObjectTest() override {
    // The context belongs to the runtime and must be freed before it.
    JS_FreeContext(ctx_);
    JS_FreeRuntime(rt_);
  }

  // The request object as JSON text, and what `check` says of it.
  std::string json(const ScriptRequest& request, const char* check = "true") {
    JsValue object(ctx_, RequestObjectMaker(ctx_).make(request));
    EXPECT_FALSE(object.isException());
    JsValue global(ctx_, JS_GetGlobalObject(ctx_));
    // JS_SetPropertyStr takes the value it is given, so the global gets a reference of its own and
    // object keeps the first.
    JS_SetPropertyStr(ctx_, global.get(), "request", JS_DupValue(ctx_, object.get()));
    std::string code = std::string("String(") + check + ") + JSON.stringify(request)";
    JsValue text(ctx_, JS_Eval(ctx_, code.c_str(), code.size(), "<test>", JS_EVAL_TYPE_GLOBAL));
    EXPECT_FALSE(text.isException()) << jsError(ctx_).text();
    return toStdString(ctx_, text.get());
  }

  // Must stay declared before ctx_: members are initialized in declaration order, and the context
  // is made from the runtime.
  JSRuntime* rt_;
  JSContext* ctx_;
};

TEST_F(RequestObjectTest, PlainObjectWithMembersInOrder) {
  ScriptRequest request{"a\nb\\", {{"x-q", {"say \"hi\"", "2"}}}, "GET", "/", {}, std::nullopt};
  EXPECT_EQ(json(request,
                 "Object.getPrototypeOf(request) === Object.prototype && "
                 "Array.isArray(request.headers['x-q'])"),
            R"(true{"body":"a\nb\\","headers":{"x-q":["say \"hi\"","2"]},"method":"GET",)"
            R"("path":"/","query":{}})");
}

// Names that are special to the engine stay ordinary own data members, as
// JSON.parse would make them.
TEST_F(RequestObjectTest, SpecialNamesAreOwnMembers) {
  ScriptRequest request{
      "", {}, "GET", "/", {{"1", {"x"}}, {"__proto__", {"p"}}, {"", {"e"}}}, std::nullopt};
  // "1" comes before "" although the map sorts "" first, because the engine lists integer-like
  // names ahead of others.
  EXPECT_EQ(json(request,
                 "Object.hasOwn(request.query, '__proto__') && "
                 "Object.getPrototypeOf(request.query) === Object.prototype"),
            R"(true{"body":"","headers":{},"method":"GET","path":"/",)"
            R"("query":{"1":["x"],"":["e"],"__proto__":["p"]}})");
}

}  // namespace
}  // namespace qv
