#include "engine/event_loop.h"

#include <chrono>
#include <optional>

#include "engine/rejections.h"
#include "engine/session_record.h"
#include "engine/timers.h"
#include "engine/value.h"

namespace qv {

int loopStep(JSContext* ctx, Timers& timers) {
  JSRuntime* rt = JS_GetRuntime(ctx);
  for (;;) {
    JSContext* jobContext = nullptr;
    int ran = JS_ExecutePendingJob(rt, &jobContext);
    if (ran < 0) return Timers::kThrew;
    if (ran == 0) break;
  }
  return timers.runDueTimer(ctx);
}

MaybeError runEventLoop(const LoopParts& parts, JSValueConst program) {
  for (;;) {
    int step = loopStep(parts.ctx, parts.timers);
    if (step == Timers::kThrew || JS_HasException(parts.ctx)) return jsError(parts.ctx);
    // The oldest unhandled rejection, if any, becomes the pending exception.
    if (parts.rejections.throwOldest(parts.ctx)) return jsError(parts.ctx);
    if (parts.record.fatalError()) return parts.record.fatalError();
    if (step == Timers::kReady) continue;
    // Timers that do not keep the session alive count only while something
    // else does: the timers are one of the record's activities.
    if (!parts.record.busy()) return moduleCompletion(parts.ctx, program);
    waitForEvent(parts.record, step);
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
