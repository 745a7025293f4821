/*
 * Keeps two flags per index under one mutex; publishing sets one and wakes all waiters, and a
 * taker rescans after each wake.
 */
#include "testing/ready_queue.h"

namespace qv {

void ReadyQueue::publish(size_t index) {
  {
    std::lock_guard lock(mutex_);
    ready_[index] = true;
  }
  published_.notify_all();
}

void ReadyQueue::publishAll() {
  {
    std::lock_guard lock(mutex_);
    ready_.assign(ready_.size(), true);
  }
  published_.notify_all();
}

std::optional<size_t> ReadyQueue::take() {
  std::unique_lock lock(mutex_);
  for (;;) {
    while (firstUntaken_ < taken_.size() && taken_[firstUntaken_]) firstUntaken_++;
    if (firstUntaken_ == taken_.size()) return std::nullopt;
    // In order, just one index is eligible: with 3 ready and 0 not, the taker waits.
    size_t last = inOrder_ ? firstUntaken_ + 1 : ready_.size();
    for (size_t i = firstUntaken_; i < last; i++) {
      if (ready_[i] && !taken_[i]) {
        taken_[i] = true;
        return i;
      }
    }
    published_.wait(lock);
  }
}

}  // namespace qv
