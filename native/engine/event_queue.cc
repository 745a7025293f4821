#include "engine/event_queue.h"

#include <algorithm>
#include <future>
#include <vector>

namespace qv {

class EventQueue::Offer {
 public:
  Offer(Step step, Completion completion)
      : step(std::move(step)), completion(std::move(completion)) {}
  Step step;
  Completion completion;
};

EventQueue::~EventQueue() { close(); }

EventQueue::OfferHandle EventQueue::offer(Step step, Completion completion) {
  return enqueue(std::move(step), std::move(completion), true);
}

EventQueue::OfferHandle EventQueue::offerQuietly(Step step, Completion completion) {
  return enqueue(std::move(step), std::move(completion), false);
}

EventQueue::OfferHandle EventQueue::enqueue(Step step, Completion completion, bool wake) {
  auto handle = std::make_shared<Offer>(std::move(step), std::move(completion));
  bool queued = false, notify = false;
  {
    std::lock_guard lock(mutex_);
    if (!closed_) {
      offers_.push_back(handle);
      queued = true;
      notify = wake && waiting_;
    }
  }
  if (!queued) {
    handle->completion(false);
    return handle;
  }
  // Woken outside the lock, so the engine thread does not wake into a held mutex.
  if (notify) ready_.notify_one();
  return handle;
}

void EventQueue::wake() {
  bool notify;
  {
    std::lock_guard lock(mutex_);
    notify = waiting_ && !offers_.empty();
  }
  if (notify) ready_.notify_one();
}

void EventQueue::withdraw(const OfferHandle& offer) {
  {
    std::lock_guard lock(mutex_);
    auto it = std::find(offers_.begin(), offers_.end(), offer);
    if (it == offers_.end()) return;
    offers_.erase(it);
  }
  offer->completion(false);
}

bool EventQueue::runOne(std::optional<std::chrono::milliseconds> limit) {
  OfferHandle next;
  {
    std::unique_lock lock(mutex_);
    auto ready = [this] { return !offers_.empty() || closed_; };
    waiting_ = true;
    if (limit) {
      ready_.wait_for(lock, *limit, ready);
    } else {
      ready_.wait(lock, ready);
    }
    waiting_ = false;
    if (offers_.empty()) return false;
    next = std::move(offers_.front());
    offers_.pop_front();
  }
  next->completion(true);
  next->step();
  return true;
}

void EventQueue::close() {
  std::deque<OfferHandle> abandoned;
  {
    std::lock_guard lock(mutex_);
    if (closed_) return;
    closed_ = true;
    abandoned.swap(offers_);
  }
  ready_.notify_all();
  for (const OfferHandle& offer : abandoned) offer->completion(false);
}

bool EventQueue::closed() const {
  std::lock_guard lock(mutex_);
  return closed_;
}

}  // namespace qv
