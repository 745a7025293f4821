// Something an engine session does that may keep its event loop running:
// timers, listeners, fetches, child processes. Each registers with the
// session's record (engine/session_record.h).
#pragma once

namespace qv {

class Activity {
 public:
  virtual ~Activity() = default;
  // Engine thread: whether the activity still has work that the loop must wait for.
  virtual bool busy() const = 0;
  // Engine thread, as the session ends (after the event queue closed and while
  // the context exists): drops pending work, releases engine values and joins
  // the activity's threads. Idempotent: it runs again as the record goes.
  virtual void shutdown() = 0;
};

}  // namespace qv
