// The process's part in the session's event loop: Node's tick queue after
// each callback, the beforeExit and exit events, and the handlers of errors
// that the program did not catch. The process script sets
// them as it is made, so that a session without process pays nothing.
#include <memory>
#include <string>

#include "engine/activity.h"
#include "engine/loop_hooks.h"
#include "engine/session.h"
#include "engine/session_record.h"
#include "engine/value.h"
#include "node/natives.h"

namespace qv::node {

namespace {

// Holds the script's functions: runTicks() → whether it ran any,
// beforeExit(), exit(), uncaught(error, promise) → whether a handler took the
// error, and failed(report), which ends the process when the program has exit
// listeners.
class ProcessHooks : public Activity, public LoopHooks {
 public:
  ProcessHooks(JSContext* ctx, JSValueConst* functions)
      : runTicks_(ctx, JS_DupValue(ctx, functions[0])),
        beforeExit_(ctx, JS_DupValue(ctx, functions[1])),
        exit_(ctx, JS_DupValue(ctx, functions[2])),
        uncaught_(ctx, JS_DupValue(ctx, functions[3])),
        failed_(ctx, JS_DupValue(ctx, functions[4])) {}

  bool busy() const override { return false; }
  // Empty values forget the context too, so that the second call, after the
  // context has gone, touches nothing.
  void shutdown() override {
    runTicks_ = JsValue();
    beforeExit_ = JsValue();
    exit_ = JsValue();
    uncaught_ = JsValue();
    failed_ = JsValue();
  }

  bool afterCallback(JSContext* ctx) override { return call(ctx, runTicks_); }
  void loopEmptied(JSContext* ctx) override { call(ctx, beforeExit_); }
  void programEnded(JSContext* ctx) override { call(ctx, exit_); }
  bool uncaught(JSContext* ctx, JSValueConst error, JSValueConst promise) override {
    JSValueConst args[] = {error, promise};
    return call(ctx, uncaught_, 2, args);
  }
  // A test file's session reports its errors through the runner.
  void programFailed(JSContext* ctx, const Error& error) override {
    if (sessionConsole()) return;
    std::string line = failureLine(error);
    JsValue report(ctx, JS_NewStringLen(ctx, line.data(), line.size()));
    JSValueConst args[] = {report.get()};
    call(ctx, failed_, 1, args);
    if (JS_HasException(ctx)) JsValue(ctx, JS_GetException(ctx));
  }

 private:
  // Calls function, leaving an exception pending; whether it returned true.
  static bool call(JSContext* ctx, const JsValue& function, int argc = 0,
                   JSValueConst* argv = nullptr) {
    if (!JS_IsFunction(ctx, function.get())) return false;
    JSValue result = JS_Call(ctx, function.get(), JS_UNDEFINED, argc, argv);
    if (JS_IsException(result)) return false;
    bool ran = JS_ToBool(ctx, result) > 0;
    JS_FreeValue(ctx, result);
    return ran;
  }

  JsValue runTicks_;
  JsValue beforeExit_;
  JsValue exit_;
  JsValue uncaught_;
  JsValue failed_;
};

// setLoopHooks(runTicks, beforeExit, exit, uncaught, failed): once per session.
JSValue setLoopHooks(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  SessionRecord& record = SessionRecord::of(ctx);
  if (record.find<ProcessHooks>()) return JS_ThrowTypeError(ctx, "the loop hooks are set already");
  record.loopHooks = &record.add(std::make_unique<ProcessHooks>(ctx, argv));
  return JS_UNDEFINED;
}

}  // namespace

void bindProcessHooks(JSContext* ctx, JSValueConst natives) {
  bind(ctx, natives, "setLoopHooks", 5, setLoopHooks);
}

}  // namespace qv::node
