// The session's timers: the globals setTimeout and clearTimeout.
#pragma once

#include <quickjs.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/activity.h"

namespace qv {

class Timers : public Activity {
 public:
  Timers() = default;
  Timers(const Timers&) = delete;
  Timers& operator=(const Timers&) = delete;
  ~Timers() override { clear(); }

  // Sets the globals setTimeout(fn, delay, ...args) → id and clearTimeout(id).
  // The timers must outlive the context or be cleared before it is freed.
  bool install(JSContext* ctx);

  // Outcomes of runDueTimer, shared by the loop step.
  static constexpr int kThrew = -2;  // a callback threw; exception pending
  static constexpr int kIdle = -1;   // no timer set
  static constexpr int kReady = 0;   // more work is ready now

  // Runs the earliest timer if it is due. Returns kThrew, kReady, kIdle when
  // no timer is set, or the milliseconds until the earliest one is due.
  int runDueTimer(JSContext* ctx);

  // Releases every timer's callback and arguments.
  void clear();

  // Host use only (the timeout behind AbortSignal.timeout): a pending timer
  // that no longer keeps the session alive by itself. It still fires while
  // something else keeps the session running.
  void unref(int32_t id);
  // Whether a timer is pending that keeps the session alive.
  bool referenced() const { return queue_.size() > unreferenced_.size(); }

  // A referenced timer keeps the loop alive; the session's end clears them all.
  bool busy() const override { return referenced(); }
  void shutdown() override { clear(); }

 private:
  using Clock = std::chrono::steady_clock;

  struct Timer {
    int32_t id;
    JSValue fn;
    std::vector<JSValue> args;
  };

  static JSValue setTimeout(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv, int,
                            void* opaque);
  static JSValue clearTimeout(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv, int,
                              void* opaque);
  int32_t takeId();
  void release(Timer& timer);

  // Timers in firing order: by due time, ties in the order they were set.
  using Key = std::pair<Clock::time_point, uint64_t>;

  JSRuntime* rt_ = nullptr;
  int32_t nextId_ = 1;
  uint64_t sequence_ = 0;
  std::map<Key, Timer> queue_;
  std::unordered_map<int32_t, Key> keyOf_;
  std::unordered_set<int32_t> unreferenced_;  // pending timers that do not keep the session alive
};

}  // namespace qv
