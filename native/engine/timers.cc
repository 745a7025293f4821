/*
 * Keeps script timers in a queue sorted by due time and then by set order, with an index from id
 * to queue key so that one can be cancelled without a scan. The two containers change together,
 * and the set of unreferenced ids stays a subset of them. A timer owns one reference to its
 * callback and to each argument from setTimeout until release. install must run first, as it
 * records the runtime that release needs.
 */
#include "engine/timers.h"

#include <algorithm>
#include <limits>

#include "engine/value.h"

namespace qv {

bool Timers::install(JSContext* ctx) {
  rt_ = JS_GetRuntime(ctx);
  JsValue global(ctx, JS_GetGlobalObject(ctx));
  JSValue set = JS_NewCClosure(ctx, setTimeout, "setTimeout", nullptr, 2, 0, this);
  JSValue clear = JS_NewCClosure(ctx, clearTimeout, "clearTimeout", nullptr, 1, 0, this);
  return JS_SetPropertyStr(ctx, global.get(), "setTimeout", set) >= 0 &&
         JS_SetPropertyStr(ctx, global.get(), "clearTimeout", clear) >= 0;
}

JSValue Timers::setTimeout(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv, int,
                           void* opaque) {
  auto* timers = static_cast<Timers*>(opaque);
  if (argc < 1 || !JS_IsFunction(ctx, argv[0])) return JS_ThrowTypeError(ctx, "not a function");
  int64_t delay = 0;
  // The conversion can run script and throw, so it comes before any reference is taken and a
  // failure has nothing to release.
  if (argc > 1 && JS_ToInt64(ctx, &delay, argv[1])) return JS_EXCEPTION;
  // Negative delays mean now; the cap keeps the due time representable.
  delay = std::clamp<int64_t>(delay, 0, std::numeric_limits<int32_t>::max());
  Timer timer{timers->takeId(), JS_DupValue(ctx, argv[0]), {}};
  for (int i = 2; i < argc; ++i) timer.args.push_back(JS_DupValue(ctx, argv[i]));
  Key key{Clock::now() + std::chrono::milliseconds(delay), timers->sequence_++};
  timers->keyOf_[timer.id] = key;
  int32_t id = timer.id;
  timers->queue_.emplace(key, std::move(timer));
  return JS_NewInt32(ctx, id);
}

JSValue Timers::clearTimeout(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv, int,
                             void* opaque) {
  auto* timers = static_cast<Timers*>(opaque);
  int32_t id = 0;
  if (argc > 0 && JS_ToInt32(ctx, &id, argv[0])) return JS_EXCEPTION;
  // An unknown, fired or already cleared id is ignored; a call without arguments looks up 0, which
  // takeId does not hand out.
  auto key = timers->keyOf_.find(id);
  if (key == timers->keyOf_.end()) return JS_UNDEFINED;
  auto timer = timers->queue_.find(key->second);
  timers->keyOf_.erase(key);
  timers->unreferenced_.erase(id);
  timers->release(timer->second);
  timers->queue_.erase(timer);
  return JS_UNDEFINED;
}

int32_t Timers::takeId() {
  // Ids count up from 1 and wrap around, skipping ids still in use.
  auto advance = [this] {
    int32_t id = nextId_;
    nextId_ = nextId_ == std::numeric_limits<int32_t>::max() ? 1 : nextId_ + 1;
    return id;
  };
  int32_t id = advance();
  while (keyOf_.count(id)) id = advance();
  return id;
}

int Timers::runDueTimer(JSContext* ctx) {
  if (queue_.empty()) return kIdle;
  auto first = queue_.begin();
  auto wait = first->first.first - Clock::now();
  // Rounds up so the caller does not wake early: 0.2 ms left gives 1, because 0 would read as
  // kReady.
  if (wait > Clock::duration::zero()) {
    auto ms = std::chrono::ceil<std::chrono::milliseconds>(wait).count();
    return static_cast<int>(std::max<int64_t>(ms, 1));
  }
  // The timer leaves all containers before its callback runs, so the callback may clear its own id
  // or set new timers without touching this entry.
  Timer timer = std::move(first->second);
  keyOf_.erase(timer.id);
  unreferenced_.erase(timer.id);
  queue_.erase(first);
  JsValue result(ctx, JS_Call(ctx, timer.fn, JS_UNDEFINED, static_cast<int>(timer.args.size()),
                              timer.args.data()));
  release(timer);
  return result.isException() ? kThrew : kReady;
}

// Leaves fn as it was, so a caller must drop the timer afterwards and not release it again.
void Timers::release(Timer& timer) {
  JS_FreeValueRT(rt_, timer.fn);
  for (JSValue arg : timer.args) JS_FreeValueRT(rt_, arg);
  timer.args.clear();
}

void Timers::clear() {
  for (auto& [key, timer] : queue_) release(timer);
  queue_.clear();
  keyOf_.clear();
  unreferenced_.clear();
}

void Timers::unref(int32_t id) {
  // Ignoring ids that are not pending keeps the size comparison in referenced() exact.
  if (keyOf_.count(id)) unreferenced_.insert(id);
}

}  // namespace qv
