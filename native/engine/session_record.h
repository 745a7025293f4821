// The record of one engine session that every part of it shares: the event
// queue through which other threads hand steps to the engine thread, the
// session's fatal error, the bootstrap's bridge, the one sequence of ids, and
// the activities that keep the event loop alive (timers, listeners, fetches,
// child processes, ...). Areas above the engine register their activities
// here as the session starts or on first use.
#pragma once

#include <quickjs.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "base/error.h"
#include "engine/activity.h"
#include "engine/event_queue.h"
#include "engine/loop_hooks.h"

namespace qv {

// Made by the session and reachable from host functions through
// JS_GetContextOpaque. The activities it owns are shut down in the reverse
// order of their registration.
class SessionRecord {
 public:
  explicit SessionRecord(JSContext* ctx) : ctx(ctx) {}
  SessionRecord(const SessionRecord&) = delete;
  SessionRecord& operator=(const SessionRecord&) = delete;
  ~SessionRecord();

  static SessionRecord& of(JSContext* ctx) {
    return *static_cast<SessionRecord*>(JS_GetContextOpaque(ctx));
  }

  JSContext* const ctx;
  JSValue bridge = JS_UNDEFINED;   // owned and freed by the session's teardown
  EventQueue events;               // closing it raises the session's done signal
  LoopHooks* loopHooks = nullptr;  // set by the area that owns them, one of the activities

  // Any thread: the next id of the session's one sequence (listeners,
  // requests, fetches, ...): 1, 2, 3, ...
  int64_t takeId() { return nextId_.fetch_add(1) + 1; }

  // Engine thread: ends the session with error unless an earlier error does.
  void fail(Error error) {
    if (!fatalError_) fatalError_ = std::move(error);
  }
  const MaybeError& fatalError() const { return fatalError_; }
  // Engine thread: a callback that the loop ran for another thread threw.
  // The loop hooks' handlers may take the pending exception; else it ends
  // the session.
  void failUncaught(JSContext* ctx);

  // Registers an activity of kind T (at most one per kind) and returns it.
  template <class T>
  T& add(std::unique_ptr<T> activity) {
    T& added = *activity;
    activities_.push_back({&kKind<T>, std::move(activity)});
    return added;
  }
  // The registered activity of kind T, or null.
  template <class T>
  T* find() const {
    for (const Registered& entry : activities_) {
      if (entry.kind == &kKind<T>) return static_cast<T*>(entry.activity.get());
    }
    return nullptr;
  }

  // Whether any activity keeps the loop alive.
  bool busy() const;
  // Closes the event queue, then shuts every activity down, the latest first.
  // The activities stay registered until the record is destroyed.
  void shutdown();

 private:
  // One address per activity type names its kind.
  template <class T>
  static constexpr char kKind = 0;

  struct Registered {
    const char* kind;
    std::unique_ptr<Activity> activity;
  };

  std::atomic<int64_t> nextId_{0};
  MaybeError fatalError_;
  std::vector<Registered> activities_;
};

}  // namespace qv
