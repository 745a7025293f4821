// Holding back the signals that ask the process to end (interrupt and
// termination) on the calling thread, while a step that must not be cut in two
// runs.
#pragma once

#include <memory>

namespace qv::platform {

// While it lives, interrupt and termination signals wait on the calling
// thread; one that arrived meanwhile takes effect, as it would have, when the
// hold ends. Holding helps only while no other thread could take the signal.
class InterruptsHeld {
 public:
  InterruptsHeld();
  ~InterruptsHeld();
  InterruptsHeld(const InterruptsHeld&) = delete;
  InterruptsHeld& operator=(const InterruptsHeld&) = delete;

 private:
  struct Saved;
  std::unique_ptr<Saved> saved_;  // the thread's mask before the hold
};

}  // namespace qv::platform
