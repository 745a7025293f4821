// The event loop of an engine session: engine jobs and timers, unhandled
// rejections, the session's fatal error and steps handed in by other threads.
#pragma once

#include <quickjs.h>

#include "base/error.h"
#include "engine/loop_hooks.h"

namespace qv {

class RejectionRecord;
class SessionRecord;
class Timers;

// The parts of a session that the loop drives.
struct LoopParts {
  JSContext* ctx;
  SessionRecord& record;
  Timers& timers;
  RejectionRecord& rejections;
};

// One step of the loop: runs every pending engine job (and the hooks' work
// after them, until neither is left), then at most one timer whose time has
// come, followed by the hooks' work. Returns Timers::kThrew, kIdle (no job and
// no timer), kReady, or the milliseconds until the next timer.
int loopStep(JSContext* ctx, Timers& timers, LoopHooks* hooks = nullptr);

// Offers the pending exception to the hooks' handlers (none when hooks is
// null): true when one took it; otherwise an exception (the handler's own,
// when it threw) stays pending.
bool offerException(JSContext* ctx, LoopHooks* hooks);

// Runs turns until nothing is left to wait for (no job, no due timer, no busy
// activity); then the program value (the module's evaluation promise) decides
// the result.
MaybeError runEventLoop(const LoopParts& parts, JSValueConst program);

// The result of a program by the state of its evaluation promise.
MaybeError moduleCompletion(JSContext* ctx, JSValueConst program);

// Waits for one step from another thread and runs it: without a time limit
// when limitMs is -1, else for at most limitMs milliseconds.
void waitForEvent(SessionRecord& record, int limitMs);

}  // namespace qv
