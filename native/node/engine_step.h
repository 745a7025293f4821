// How a thread of a Node built-in (a child's watcher, a channel's reader)
// hands work to the engine thread of its session.
#pragma once

#include <quickjs.h>

#include <functional>
#include <future>

#include "engine/session_record.h"

namespace qv::node {

// Any thread but the engine thread: runs step on the engine thread and waits
// until it was taken; false when the session ended first (the step never runs).
inline bool runOnEngine(SessionRecord& record, std::function<void(JSContext*)> step) {
  std::promise<bool> taken;
  std::future<bool> result = taken.get_future();
  record.events.offer([&record, step = std::move(step)] { step(record.ctx); },
                      [&taken](bool ran) { taken.set_value(ran); });
  return result.get();
}

}  // namespace qv::node
