// Notification of the signals that ask the process to end: an interrupt
// (Ctrl+C at a terminal, which reaches the whole foreground process group) and
// a termination request.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "base/error.h"

namespace qv::platform {

// While it runs, interrupt and termination no longer end the process: the
// first of them calls onInterrupt once, on the notification's own thread.
// One notification runs at a time. Stopping (or destroying) it gives the
// signals back their previous handling.
class InterruptNotification {
 public:
  static Result<std::unique_ptr<InterruptNotification>> start(std::function<void()> onInterrupt);
  InterruptNotification(const InterruptNotification&) = delete;
  InterruptNotification& operator=(const InterruptNotification&) = delete;
  ~InterruptNotification();

  // Restores the previous handling and ends the thread; later calls do nothing.
  void stop();

  // Whether a signal has arrived. It is set by the signal handler itself, so
  // it already holds when onInterrupt has not yet run.
  bool received() const;
  // The signal that arrived first while the notification that runs (there
  // is one at a time) was running, or last ran; 0 before any.
  static int firstSignal();

 private:
  struct Saved;
  InterruptNotification(std::function<void()> onInterrupt, std::unique_ptr<Saved> saved);
  void notifyLoop();

  std::function<void()> onInterrupt_;
  std::unique_ptr<Saved> saved_;  // the handling in force before start
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

// Ends the process as signal's default action does, whatever handling it had:
// so that whoever started the process learns how it ended.
[[noreturn]] void endBySignal(int signal);

}  // namespace qv::platform
