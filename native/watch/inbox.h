// What reaches the watch loop from other threads: bundles from the bundler's
// end hook (one slot), the exit result of the running child (one slot), and
// the end of watching.
#pragma once

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

#include "base/error.h"

namespace qv {

class WatchInbox {
 public:
  struct Closed {};
  struct Bundle {
    std::string program;
  };
  struct ChildExit {
    MaybeError result;
  };
  using Event = std::variant<Closed, Bundle, ChildExit>;

  // Hands a bundle to the loop, waiting while the previous one is not taken.
  // Returns false, and drops the bundle, once the inbox is closed.
  bool putBundle(std::string program);
  // The running child's exit result. At most one child runs and its slot is
  // emptied before the next starts, so this never waits.
  void putExit(MaybeError result);
  // Ends watching: waiting bundles are dropped and take() reports Closed.
  void close();

  // Waits for the next event. Closed comes first, then a child's exit, then a bundle.
  Event take();
  // Forgets an exit result that has arrived (that of a child killed on purpose).
  void dropExit();

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool closed_ = false;
  std::optional<std::string> bundle_;
  std::optional<MaybeError> exit_;
};

}  // namespace qv
