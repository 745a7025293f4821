// The event queue of an engine session: the only way other threads hand work
// to the engine thread. It is unbuffered in effect: a step counts as delivered
// only when the engine thread takes it while waiting for events, so a sender
// always learns whether its step ran or was given up.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace qv {

class EventQueue {
 public:
  using Step = std::function<void()>;
  // Called exactly once per offer: with true on the engine thread just before
  // the step runs, or with false when the offer is withdrawn or the queue is
  // closed first. It must not block and must not call back into the queue.
  using Completion = std::function<void(bool taken)>;

  class Offer;
  using OfferHandle = std::shared_ptr<Offer>;

  EventQueue() = default;
  EventQueue(const EventQueue&) = delete;
  EventQueue& operator=(const EventQueue&) = delete;
  ~EventQueue();

  // Any thread except the engine thread. Offers step to the engine thread. On a
  // closed queue the completion runs at once, with false, on the calling thread.
  OfferHandle offer(Step step, Completion completion);
  // Like offer, but leaves waking the engine thread to a later wake() call by
  // the same sender, so that a burst of offers costs one wake-up.
  OfferHandle offerQuietly(Step step, Completion completion);
  // Wakes the engine thread if it waits for a step.
  void wake();

  // Gives up an offer that the engine thread has not taken yet: its completion
  // runs with false on the calling thread. Does nothing once it was taken.
  void withdraw(const OfferHandle& offer);

  // Engine thread: waits for one step and runs it. A limit of nullopt waits
  // without a time limit. Returns whether a step ran.
  bool runOne(std::optional<std::chrono::milliseconds> limit);

  // Raises the done signal: every waiting offer completes with false and every
  // later offer fails at once. Idempotent.
  void close();
  bool closed() const;

 private:
  OfferHandle enqueue(Step step, Completion completion, bool wake);

  mutable std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<OfferHandle> offers_;
  bool closed_ = false;
  bool waiting_ = false;  // the engine thread sleeps in runOne
};

}  // namespace qv
