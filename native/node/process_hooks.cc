// The process's part in the session's event loop: Node's tick queue after
// each callback, and the beforeExit and exit events. The process script sets
// them as it is made, so that a session without process pays nothing.
#include <memory>

#include "engine/activity.h"
#include "engine/loop_hooks.h"
#include "engine/session_record.h"
#include "engine/value.h"
#include "node/natives.h"

namespace qv::node {

namespace {

// Holds the script's three functions: runTicks() → whether it ran any,
// beforeExit() and exit().
class ProcessHooks : public Activity, public LoopHooks {
 public:
  ProcessHooks(JSContext* ctx, JSValueConst runTicks, JSValueConst beforeExit, JSValueConst exit)
      : runTicks_(ctx, JS_DupValue(ctx, runTicks)),
        beforeExit_(ctx, JS_DupValue(ctx, beforeExit)),
        exit_(ctx, JS_DupValue(ctx, exit)) {}

  bool busy() const override { return false; }
  // Empty values forget the context too, so that the second call, after the
  // context has gone, touches nothing.
  void shutdown() override {
    runTicks_ = JsValue();
    beforeExit_ = JsValue();
    exit_ = JsValue();
  }

  bool afterCallback(JSContext* ctx) override { return call(ctx, runTicks_); }
  void loopEmptied(JSContext* ctx) override { call(ctx, beforeExit_); }
  void programEnded(JSContext* ctx) override { call(ctx, exit_); }

 private:
  // Calls function, leaving an exception pending; whether it returned true.
  static bool call(JSContext* ctx, const JsValue& function) {
    if (!JS_IsFunction(ctx, function.get())) return false;
    JSValue result = JS_Call(ctx, function.get(), JS_UNDEFINED, 0, nullptr);
    if (JS_IsException(result)) return false;
    bool ran = JS_ToBool(ctx, result) > 0;
    JS_FreeValue(ctx, result);
    return ran;
  }

  JsValue runTicks_;
  JsValue beforeExit_;
  JsValue exit_;
};

// setLoopHooks(runTicks, beforeExit, exit): once per session.
JSValue setLoopHooks(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  SessionRecord& record = SessionRecord::of(ctx);
  if (record.find<ProcessHooks>()) return JS_ThrowTypeError(ctx, "the loop hooks are set already");
  record.loopHooks = &record.add(std::make_unique<ProcessHooks>(ctx, argv[0], argv[1], argv[2]));
  return JS_UNDEFINED;
}

}  // namespace

void bindProcessHooks(JSContext* ctx, JSValueConst natives) {
  bind(ctx, natives, "setLoopHooks", 3, setLoopHooks);
}

}  // namespace qv::node
