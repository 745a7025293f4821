/*
 * Passes steps from other threads to the engine thread, which takes them one at a time in runOne.
 * Every offer's completion is called once: with true just before its step runs, or with false when
 * it is withdrawn, dropped by close or refused by a closed queue. The mutex guards the offers and
 * the waiting state, while completions and steps run outside it and so may call the queue again.
 */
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
      // A quiet offer stays queued until something else ends the wait, such as wake.
      notify = wake && wakeLocked();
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

// Call with mutex_ held. True asks the caller to notify ready_ after unlocking; a pump is
// interrupted right here instead.
bool EventQueue::wakeLocked() {
  if (!waiting_) return false;
  if (!pump_) return true;
  pump_->interrupt();
  return false;
}

void EventQueue::wake() {
  bool notify;
  {
    std::lock_guard lock(mutex_);
    notify = !offers_.empty() && wakeLocked();
  }
  if (notify) ready_.notify_one();
}

void EventQueue::withdraw(const OfferHandle& offer) {
  {
    std::lock_guard lock(mutex_);
    auto it = std::find(offers_.begin(), offers_.end(), offer);
    // Already taken or dropped: whoever removed the offer calls its completion.
    if (it == offers_.end()) return;
    offers_.erase(it);
  }
  offer->completion(false);
}

bool EventQueue::runOne(std::optional<std::chrono::milliseconds> limit) {
  Deadline deadline;
  // Fixed once, so early wake-ups do not lengthen the wait. A limit of 0 runs a queued offer or
  // returns at once.
  if (limit) deadline = std::chrono::steady_clock::now() + *limit;
  OfferHandle next;
  {
    std::unique_lock lock(mutex_);
    while (offers_.empty() && !closed_) {
      if (deadline && std::chrono::steady_clock::now() >= *deadline) break;
      waiting_ = true;
      if (Pump* pump = pump_) {
        pumping_ = true;
        // Unlocked so that other threads can add offers and interrupt the pump while it runs.
        lock.unlock();
        pump->run(deadline);
        lock.lock();
        pumping_ = false;
        pumpEnded_.notify_all();
      } else if (deadline) {
        ready_.wait_until(lock, *deadline);
      } else {
        ready_.wait(lock);
      }
      waiting_ = false;
    }
    if (offers_.empty()) return false;
    next = std::move(offers_.front());
    offers_.pop_front();
  }
  next->completion(true);
  next->step();
  return true;
}

void EventQueue::setPump(Pump* pump) {
  {
    std::unique_lock lock(mutex_);
    if (pump_ && pumping_) {
      pump_->interrupt();
      pumpEnded_.wait(lock, [this] { return !pumping_; });
    }
    pump_ = pump;
  }
  ready_.notify_all();  // a sleeping engine thread pumps from now on
}

void EventQueue::close() {
  std::deque<OfferHandle> abandoned;
  {
    std::lock_guard lock(mutex_);
    // The destructor closes again after an explicit close.
    if (closed_) return;
    closed_ = true;
    abandoned.swap(offers_);
    if (waiting_ && pump_) pump_->interrupt();
  }
  ready_.notify_all();
  for (const OfferHandle& offer : abandoned) offer->completion(false);
}

bool EventQueue::closed() const {
  std::lock_guard lock(mutex_);
  return closed_;
}

}  // namespace qv
