/*
 * One mutex guards both slots and the closed flag, and one condition variable serves both
 * directions: take() waits for an event, putBundle() for room.
 */
#include "watch/inbox.h"

namespace qv {

bool WatchInbox::putBundle(std::string program) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return closed_ || !bundle_; });
  if (closed_) return false;
  bundle_ = std::move(program);
  changed_.notify_all();
  return true;
}

void WatchInbox::putExit(MaybeError result) {
  std::lock_guard lock(mutex_);
  exit_ = std::move(result);
  changed_.notify_all();
}

void WatchInbox::close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  bundle_.reset();
  changed_.notify_all();
}

WatchInbox::Event WatchInbox::take() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return closed_ || exit_ || bundle_; });
  if (closed_) return Closed{};
  if (exit_) return ChildExit{*std::exchange(exit_, std::nullopt)};
  Bundle bundle{std::move(*bundle_)};
  // A moved-from optional still holds a value; without the reset, the slot would stay full and
  // putBundle() would keep waiting.
  bundle_.reset();
  changed_.notify_all();  // room for the next bundle
  return bundle;
}

void WatchInbox::dropExit() {
  std::lock_guard lock(mutex_);
  exit_.reset();
}

}  // namespace qv
