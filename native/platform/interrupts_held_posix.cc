/*
 * Blocks SIGINT and SIGTERM in the calling thread's mask, then sets the saved mask back whole, so
 * an inner hold leaves an outer one's block in place.
 */
#include "platform/interrupts_held.h"

#include <pthread.h>

#include <csignal>

namespace qv::platform {

struct InterruptsHeld::Saved {
  sigset_t mask;
};

InterruptsHeld::InterruptsHeld() : saved_(std::make_unique<Saved>()) {
  sigset_t held;
  sigemptyset(&held);
  sigaddset(&held, SIGINT);
  sigaddset(&held, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &held, &saved_->mask);
}

InterruptsHeld::~InterruptsHeld() { pthread_sigmask(SIG_SETMASK, &saved_->mask, nullptr); }

}  // namespace qv::platform
