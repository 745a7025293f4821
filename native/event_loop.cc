#include "event_loop.h"

#include <chrono>
#include <optional>

#include "engine.h"
#include "http_host.h"
#include "rejections.h"
#include "timers.h"

namespace qv {

namespace {

// Raises the oldest unhandled rejection as the pending exception. Returns
// false when an exception is pending. (The record is read directly: a probe
// script evaluated for the purpose would cost a parse on every turn.)
bool checkRejections(const LoopParts& parts) {
  return !parts.rejections.throwOldest(parts.ctx);
}

}  // namespace

MaybeError runEventLoop(const LoopParts& parts, JSValueConst program) {
  for (;;) {
    int step = parts.timers.loopStep(parts.ctx);
    if (step == Timers::kThrew || JS_HasException(parts.ctx)) return jsError(parts.ctx);
    if (!checkRejections(parts)) return jsError(parts.ctx);
    if (parts.host.err) return parts.host.err;
    if (step == Timers::kIdle && !parts.host.busy()) return moduleCompletion(parts.ctx, program);
    if (step != Timers::kReady) waitForEvent(parts.host, step);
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

void waitForEvent(HttpHost& host, int limitMs) {
  std::optional<std::chrono::milliseconds> limit;
  if (limitMs >= 0) limit = std::chrono::milliseconds(limitMs);
  host.events.runOne(limit);
}

}  // namespace qv
