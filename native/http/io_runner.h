// The I/O of the HTTP server, run by the engine thread whenever it waits for a
// step, so that a request is read, handed to the script, answered and written
// on one thread without waking another. While the engine thread is kept from
// waiting for longer than a tick (a script at work, one step after another), a
// standby thread runs the I/O instead, so that deadlines, other connections
// and replies being written go on; it hands the I/O back as soon as the engine
// thread waits again. One thread at a time runs the I/O: its handlers never
// run concurrently, and each thread sees what the one before it did.
#pragma once

#include <atomic>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>

#include "engine/event_queue.h"

namespace qv {

class IoRunner : public EventQueue::Pump {
 public:
  IoRunner();
  IoRunner(const IoRunner&) = delete;
  IoRunner& operator=(const IoRunner&) = delete;
  ~IoRunner() override;

  boost::asio::io_context& context() { return io_; }

  // EventQueue::Pump: runs handlers until one has run or deadline has passed,
  // then those that are ready.
  void run(EventQueue::Deadline deadline) override;
  void interrupt() override;

  // Whether the calling thread is in run, so that the engine thread will look
  // at its queue before waiting again.
  static bool pumpingHere();

  // Runs action while no handler runs. Not from a handler.
  template <typename Action>
  void withIo(Action&& action) {
    hold();
    action();
    release();
  }

  // Ends the standby thread, then runs the I/O on the calling thread until no
  // work is left or grace has passed, and stops it. Not while a run is in
  // progress; nothing runs the I/O afterwards.
  void finish(std::chrono::milliseconds grace);

 private:
  // The right to run the I/O. hold comes before run, and run before the
  // standby thread.
  void hold();
  void release();
  // Under mutex_: asks the thread that runs the I/O to let go of it soon.
  void askToYield();
  void standby();
  void endStandby();

  boost::asio::io_context io_{1};
  std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> work_;

  std::mutex mutex_;
  std::condition_variable ioFree_;      // held_ fell
  std::condition_variable standbyCue_;  // the engine thread left run, or ending_
  bool held_ = false;                   // a thread runs the I/O, or holds it
  int holders_ = 0;                     // threads waiting in hold
  bool pumping_ = false;                // the engine thread is in run
  uint64_t pumps_ = 0;                  // runs begun and ended
  bool parked_ = false;                 // the standby thread waits for run to end
  bool ending_ = false;
  std::atomic<bool> yield_{false};  // the standby thread is to let go of the I/O
  bool standbyRuns_ = false;        // the standby thread holds the I/O
  std::thread standby_;
};

}  // namespace qv
