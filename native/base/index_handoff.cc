/*
 * Passes one index at a time through a single slot guarded by a mutex.
 */
#include "base/index_handoff.h"

namespace qv {

void IndexHandoff::send(size_t index) {
  std::unique_lock lock(mutex_);
  offered_ = index;
  changed_.notify_all();
  changed_.wait(lock, [&] { return !offered_; });
}

void IndexHandoff::close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  changed_.notify_all();
}

std::optional<size_t> IndexHandoff::receive() {
  std::unique_lock lock(mutex_);
  // An offered index is still handed out after close.
  changed_.wait(lock, [&] { return offered_ || closed_; });
  if (!offered_) return std::nullopt;
  std::optional<size_t> index = offered_;
  offered_.reset();
  // Sender and workers share this condition variable, so waking just one thread could miss the
  // sender.
  changed_.notify_all();
  return index;
}

}  // namespace qv
