#include "engine/event_loop.h"

#include <chrono>
#include <optional>

#include "engine/rejections.h"
#include "engine/session_record.h"
#include "engine/timers.h"
#include "engine/value.h"

namespace qv {

namespace {

// Runs the pending engine jobs and the hooks' work after them until neither
// is left; false when one threw.
bool drainJobs(JSContext* ctx, LoopHooks* hooks) {
  JSRuntime* rt = JS_GetRuntime(ctx);
  for (;;) {
    JSContext* jobContext = nullptr;
    int ran = JS_ExecutePendingJob(rt, &jobContext);
    if (ran < 0) return false;
    if (ran > 0) continue;
    bool more = hooks && hooks->afterCallback(ctx);
    if (JS_HasException(ctx)) return false;
    if (!more) return true;
  }
}

// The hooks' work after a callback of the loop; false when it threw.
bool afterCallback(JSContext* ctx, LoopHooks* hooks) {
  if (hooks) hooks->afterCallback(ctx);
  return !JS_HasException(ctx);
}

// Offers the unhandled rejections to the hooks' handlers, oldest first.
// False when one is left to end the session as the pending exception;
// programTaken tells whether a handler took the program's own rejection.
bool offerRejections(const LoopParts& parts, JSValueConst program, bool& programTaken) {
  JSContext* ctx = parts.ctx;
  JsValue promise, reason;
  while (parts.rejections.takeOldest(ctx, promise, reason)) {
    LoopHooks* hooks = parts.record.loopHooks;
    if (!hooks || !hooks->uncaught(ctx, reason.get(), promise.get())) {
      if (!JS_HasException(ctx)) JS_Throw(ctx, reason.release());
      return false;
    }
    if (JS_VALUE_GET_PTR(promise.get()) == JS_VALUE_GET_PTR(program)) programTaken = true;
  }
  return true;
}

}  // namespace

bool offerException(JSContext* ctx, LoopHooks* hooks) {
  if (!hooks || !JS_HasException(ctx)) return false;
  JsValue error(ctx, JS_GetException(ctx));
  // process.exit() in a test file, an interrupt: no handler may stop them.
  if (JS_IsUncatchableError(error.get())) {
    JS_Throw(ctx, error.release());
    return false;
  }
  bool taken = hooks->uncaught(ctx, error.get(), JS_UNDEFINED);
  if (!taken && !JS_HasException(ctx)) JS_Throw(ctx, error.release());
  return taken;
}

int loopStep(JSContext* ctx, Timers& timers, LoopHooks* hooks) {
  if (!drainJobs(ctx, hooks)) return Timers::kThrew;
  int step = timers.runDueTimer(ctx);
  if (step == Timers::kReady && !afterCallback(ctx, hooks)) return Timers::kThrew;
  return step;
}

MaybeError runEventLoop(const LoopParts& parts, JSValueConst program) {
  JSContext* ctx = parts.ctx;
  bool programTaken = false;
  // The hooks appear as the program first uses them: read them afresh.
  auto uncaught = [&] { return offerException(ctx, parts.record.loopHooks); };
  for (;;) {
    int step = loopStep(ctx, parts.timers, parts.record.loopHooks);
    if (step == Timers::kThrew || JS_HasException(ctx)) {
      if (uncaught()) continue;
      return jsError(ctx);
    }
    if (!offerRejections(parts, program, programTaken)) return jsError(ctx);
    if (parts.record.fatalError()) return parts.record.fatalError();
    if (step == Timers::kReady) continue;
    // Timers that do not keep the session alive count only while something
    // else does: the timers are one of the record's activities.
    if (!parts.record.busy()) {
      LoopHooks* hooks = parts.record.loopHooks;
      if (hooks) {
        // The hooks may start more work; jobs alone do not keep the loop going.
        hooks->loopEmptied(ctx);
        if (JS_HasException(ctx) || !drainJobs(ctx, hooks)) {
          if (uncaught()) continue;
          return jsError(ctx);
        }
        if (parts.record.fatalError()) return parts.record.fatalError();
        if (parts.record.busy()) continue;
      }
      MaybeError completion = programTaken ? std::nullopt : moduleCompletion(ctx, program);
      if (completion || !hooks) return completion;
      // The jobs of the exit handlers run; the ticks they queue do not.
      hooks->programEnded(ctx);
      if (JS_HasException(ctx) || !drainJobs(ctx, nullptr)) return jsError(ctx);
      return parts.record.fatalError();
    }
    waitForEvent(parts.record, step);
    if (!afterCallback(ctx, parts.record.loopHooks) && !uncaught()) return jsError(ctx);
  }
}

MaybeError moduleCompletion(JSContext* ctx, JSValueConst program) {
  switch (JS_PromiseState(ctx, program)) {
    case JS_PROMISE_PENDING:
      return Error("top-level await is pending with no active timers or servers");
    case JS_PROMISE_REJECTED: {
      JsValue reason(ctx, JS_PromiseResult(ctx, program));
      std::string text = toStdString(ctx, reason.get());
      if (JS_HasException(ctx)) JsValue(ctx, JS_GetException(ctx));
      return Error(std::move(text));
    }
    default:
      return std::nullopt;
  }
}

void waitForEvent(SessionRecord& record, int limitMs) {
  std::optional<std::chrono::milliseconds> limit;
  if (limitMs >= 0) limit = std::chrono::milliseconds(limitMs);
  record.events.runOne(limit);
}

}  // namespace qv
