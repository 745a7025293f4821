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

}  // namespace

int loopStep(JSContext* ctx, Timers& timers, LoopHooks* hooks) {
  if (!drainJobs(ctx, hooks)) return Timers::kThrew;
  int step = timers.runDueTimer(ctx);
  if (step == Timers::kReady && !afterCallback(ctx, hooks)) return Timers::kThrew;
  return step;
}

MaybeError runEventLoop(const LoopParts& parts, JSValueConst program) {
  JSContext* ctx = parts.ctx;
  for (;;) {
    int step = loopStep(ctx, parts.timers, parts.record.loopHooks);
    if (step == Timers::kThrew || JS_HasException(ctx)) return jsError(ctx);
    // The oldest unhandled rejection, if any, becomes the pending exception.
    if (parts.rejections.throwOldest(ctx)) return jsError(ctx);
    if (parts.record.fatalError()) return parts.record.fatalError();
    if (step == Timers::kReady) continue;
    // Timers that do not keep the session alive count only while something
    // else does: the timers are one of the record's activities.
    if (!parts.record.busy()) {
      LoopHooks* hooks = parts.record.loopHooks;
      if (hooks) {
        // The hooks may start more work; jobs alone do not keep the loop going.
        hooks->loopEmptied(ctx);
        if (JS_HasException(ctx) || !drainJobs(ctx, hooks)) return jsError(ctx);
        if (parts.record.fatalError()) return parts.record.fatalError();
        if (parts.record.busy()) continue;
      }
      MaybeError completion = moduleCompletion(ctx, program);
      if (completion || !hooks) return completion;
      // The jobs of the exit handlers run; the ticks they queue do not.
      hooks->programEnded(ctx);
      if (JS_HasException(ctx) || !drainJobs(ctx, nullptr)) return jsError(ctx);
      return parts.record.fatalError();
    }
    waitForEvent(parts.record, step);
    if (!afterCallback(ctx, parts.record.loopHooks)) return jsError(ctx);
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
