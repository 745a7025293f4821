// Work that an area does at fixed points of a session's event loop: Node's
// tick queue runs after each callback of the loop, and the process's
// beforeExit and exit events as the program runs out of work.
#pragma once

#include <quickjs.h>

#include "base/error.h"

namespace qv {

class LoopHooks {
 public:
  virtual ~LoopHooks() = default;
  // Engine thread: after the loop ran a callback of its own (a timer, a step
  // from another thread) and whenever the engine's job queue has drained.
  // Returns whether it ran anything, so that the jobs it queued run next. An
  // exception that it leaves pending ends the session.
  virtual bool afterCallback(JSContext* ctx) = 0;
  // Engine thread: the loop ran out of work. The hook may start more, which
  // the loop then waits for.
  virtual void loopEmptied(JSContext* ctx) = 0;
  // Engine thread: the program ended by running out of work.
  virtual void programEnded(JSContext* ctx) = 0;
  // Engine thread: error escaped the program (promise is the rejected
  // promise that no handler took, else undefined). Returns whether a handler
  // of the program took it, so that the program goes on; a handler that
  // throws leaves its exception pending and returns false.
  virtual bool uncaught(JSContext* ctx, JSValueConst error, JSValueConst promise) = 0;
  // Engine thread: the program ends with error, which the hooks may report
  // themselves and end the process after their own work.
  virtual void programFailed(JSContext* ctx, const Error& error) = 0;
};

}  // namespace qv
