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
  using Deadline = std::optional<std::chrono::steady_clock::time_point>;

  // Other work that the engine thread does while it waits for a step, in
  // place of sleeping: the I/O of the session's HTTP server.
  class Pump {
   public:
    virtual ~Pump() = default;
    // Engine thread: does some of the work, waiting for it at most until
    // deadline (none: without a time limit). May return early.
    virtual void run(Deadline deadline) = 0;
    // Any thread, under the queue's lock: a run in progress or about to start
    // returns soon. Must not call back into the queue.
    virtual void interrupt() = 0;
  };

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

  // Any thread: the engine thread waits by running pump from now on; nullptr
  // goes back to sleeping. Returns once a run of the previous pump has ended.
  void setPump(Pump* pump);

  // Raises the done signal: every waiting offer completes with false and every
  // later offer fails at once. Idempotent.
  void close();
  bool closed() const;

 private:
  OfferHandle enqueue(Step step, Completion completion, bool wake);
  // Under the lock: interrupts a pumping engine thread; true when a sleeping
  // one must be notified once the lock is released.
  bool wakeLocked();

  mutable std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<OfferHandle> offers_;
  bool closed_ = false;
  bool waiting_ = false;  // the engine thread sleeps in runOne, or pumps
  Pump* pump_ = nullptr;
  bool pumping_ = false;  // the engine thread is in pump_->run
  std::condition_variable pumpEnded_;
};

}  // namespace qv
