/*
 * Queues promises that were rejected without a handler, fed by the engine through onRejection.
 * Each entry owns one reference to its promise and one to its reason, which are either freed by
 * release or handed to the caller by takeOldest.
 */
#include "engine/rejections.h"

#include <algorithm>

namespace qv {

namespace {

bool samePromise(JSValueConst a, JSValueConst b) {
  return JS_VALUE_GET_PTR(a) == JS_VALUE_GET_PTR(b);
}

}  // namespace

void RejectionRecord::track(JSRuntime* rt) {
  // Kept because entries are freed through the runtime, without a context.
  rt_ = rt;
  JS_SetHostPromiseRejectionTracker(rt, onRejection, this);
}

void RejectionRecord::onRejection(JSContext* ctx, JSValueConst promise, JSValueConst reason,
                                  bool isHandled, void* opaque) {
  auto* record = static_cast<RejectionRecord*>(opaque);
  if (isHandled) {
    record->handled(promise);
  } else {
    record->rejected(ctx, promise, reason);
  }
}

std::deque<RejectionRecord::Rejection>::iterator RejectionRecord::find(JSValueConst promise) {
  return std::find_if(pairs_.begin(), pairs_.end(),
                      [&](const Rejection& r) { return samePromise(r.promise, promise); });
}

void RejectionRecord::release(const Rejection& pair) {
  JS_FreeValueRT(rt_, pair.promise);
  JS_FreeValueRT(rt_, pair.reason);
}

void RejectionRecord::rejected(JSContext* ctx, JSValueConst promise, JSValueConst reason) {
  auto listed = find(promise);
  // A promise reported again keeps its place in the queue and takes the newer reason.
  if (listed != pairs_.end()) {
    JS_FreeValueRT(rt_, listed->reason);
    listed->reason = JS_DupValue(ctx, reason);
    return;
  }
  pairs_.push_back({JS_DupValue(ctx, promise), JS_DupValue(ctx, reason)});
}

void RejectionRecord::handled(JSValueConst promise) {
  auto listed = find(promise);
  if (listed == pairs_.end()) return;
  // Copied first, since erase invalidates the iterator; the references are freed once the entry is
  // gone.
  Rejection pair = *listed;
  pairs_.erase(listed);
  release(pair);
}

bool RejectionRecord::throwOldest(JSContext* ctx) {
  // The promise's reference is dropped on return, while the reason's passes to the pending
  // exception.
  JsValue promise, reason;
  if (!takeOldest(ctx, promise, reason)) return false;
  JS_Throw(ctx, reason.release());  // takes the reference
  return true;
}

bool RejectionRecord::takeOldest(JSContext* ctx, JsValue& promise, JsValue& reason) {
  if (pairs_.empty()) return false;
  Rejection oldest = pairs_.front();
  pairs_.pop_front();
  // Ownership moves from the entry to the JsValue, so nothing is duplicated or released here.
  promise = JsValue(ctx, oldest.promise);
  reason = JsValue(ctx, oldest.reason);
  return true;
}

void RejectionRecord::clear() {
  while (!pairs_.empty()) {
    Rejection pair = pairs_.front();
    pairs_.pop_front();
    release(pair);
  }
}

}  // namespace qv
