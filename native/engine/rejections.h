// The unhandled-rejection record of an engine runtime: promises that were
// rejected while no handler was attached, oldest first.
#pragma once

#include <quickjs.h>

#include <deque>

#include "engine/value.h"

namespace qv {

class RejectionRecord {
 public:
  RejectionRecord() = default;
  RejectionRecord(const RejectionRecord&) = delete;
  RejectionRecord& operator=(const RejectionRecord&) = delete;
  ~RejectionRecord() { clear(); }

  // Makes this record the runtime's promise-rejection tracker. The record must
  // outlive every context of the runtime and be cleared before the runtime is freed.
  void track(JSRuntime* rt);

  // Removes the oldest pair, releases its promise and makes its reason the
  // context's pending exception. Returns false when the record is empty.
  bool throwOldest(JSContext* ctx);

  // Removes the oldest pair and hands it over. Returns false when the record
  // is empty.
  bool takeOldest(JSContext* ctx, JsValue& promise, JsValue& reason);

  // Releases every pair.
  void clear();

 private:
  struct Rejection {
    JSValue promise;
    JSValue reason;
  };

  static void onRejection(JSContext* ctx, JSValueConst promise, JSValueConst reason, bool isHandled,
                          void* opaque);
  void rejected(JSContext* ctx, JSValueConst promise, JSValueConst reason);
  void handled(JSValueConst promise);
  std::deque<Rejection>::iterator find(JSValueConst promise);
  void release(const Rejection& pair);

  JSRuntime* rt_ = nullptr;
  std::deque<Rejection> pairs_;
};

}  // namespace qv
