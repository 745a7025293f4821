/*
 * Ends a session's activities in two passes, shutdown and then destruction, each from the latest
 * registered to the first.
 */
#include "engine/session_record.h"

#include "engine/event_loop.h"
#include "engine/value.h"

namespace qv {

SessionRecord::~SessionRecord() {
  // The session's teardown calls this before destroying the record, so an activity's shutdown can
  // run twice.
  shutdown();
  while (!activities_.empty()) activities_.pop_back();  // the latest first
}

bool SessionRecord::busy() const {
  for (const Registered& entry : activities_) {
    if (entry.activity->busy()) return true;
  }
  return false;
}

void SessionRecord::failUncaught(JSContext* ctx) {
  if (offerException(ctx, loopHooks)) return;
  Error error = jsError(ctx);
  fail(std::move(error));
}

void SessionRecord::shutdown() {
  events.close();
  for (auto it = activities_.rbegin(); it != activities_.rend(); ++it) it->activity->shutdown();
}

}  // namespace qv
