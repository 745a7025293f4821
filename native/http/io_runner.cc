#include "http/io_runner.h"

#include <boost/asio/post.hpp>

namespace qv {

namespace net = boost::asio;

namespace {

// How long the engine thread may go without running the I/O before the
// standby thread runs it.
constexpr std::chrono::milliseconds kTick{10};

// Ready handlers that one run goes on to after the first at most, so that the
// engine thread gets back to its queue in good time.
constexpr size_t kDrain = 256;

thread_local bool pumpingThread = false;

// Runs handlers through one of the context's run functions. A handler that
// throws (the HTTP library throws on some input it cannot hold) loses what it
// was doing, and its connection with it, never the thread that runs the I/O;
// it counts as one handler run.
template <typename RunHandlers>
size_t guarded(RunHandlers&& runHandlers) {
  try {
    return runHandlers();
  } catch (const std::exception&) {
    return 1;
  }
}

}  // namespace

IoRunner::IoRunner() {
  work_.emplace(io_.get_executor());
  standby_ = std::thread([this] { standby(); });
}

IoRunner::~IoRunner() { endStandby(); }

bool IoRunner::pumpingHere() { return pumpingThread; }

void IoRunner::interrupt() {
  net::post(io_, [] {});
}

void IoRunner::askToYield() {
  if (!held_) return;
  yield_ = true;
  interrupt();
}

void IoRunner::hold() {
  std::unique_lock lock(mutex_);
  ++holders_;
  askToYield();
  ioFree_.wait(lock, [this] { return !held_; });
  --holders_;
  held_ = true;
}

void IoRunner::release() {
  {
    std::lock_guard lock(mutex_);
    held_ = false;
  }
  ioFree_.notify_all();
}

void IoRunner::run(EventQueue::Deadline deadline) {
  {
    std::unique_lock lock(mutex_);
    pumping_ = true;
    ++pumps_;
    if (standbyRuns_) askToYield();
    ioFree_.wait(lock, [this] { return !held_ && holders_ == 0; });
    held_ = true;
  }
  pumpingThread = true;
  guarded([&] { return deadline ? io_.run_one_until(*deadline) : io_.run_one(); });
  for (size_t n = 0; n < kDrain && guarded([&] { return io_.poll_one(); }) > 0; ++n) {
  }
  pumpingThread = false;
  bool cueStandby, freeHolders;
  {
    std::lock_guard lock(mutex_);
    held_ = false;
    pumping_ = false;
    ++pumps_;
    cueStandby = parked_;
    freeHolders = holders_ > 0;
  }
  if (cueStandby) standbyCue_.notify_one();
  if (freeHolders) ioFree_.notify_all();
}

void IoRunner::standby() {
  std::unique_lock lock(mutex_);
  while (!ending_) {
    if (pumping_) {
      parked_ = true;
      standbyCue_.wait(lock, [this] { return ending_ || !pumping_; });
      parked_ = false;
      continue;
    }
    uint64_t seen = pumps_;
    standbyCue_.wait_for(lock, kTick, [this] { return ending_; });
    if (ending_ || pumping_ || pumps_ != seen || held_ || holders_ > 0) continue;
    // The engine thread has not run the I/O for a tick.
    held_ = true;
    standbyRuns_ = true;
    yield_ = false;
    lock.unlock();
    while (!yield_) guarded([&] { return io_.run_one_for(kTick); });
    lock.lock();
    held_ = false;
    standbyRuns_ = false;
    ioFree_.notify_all();
  }
}

void IoRunner::endStandby() {
  if (!standby_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    ending_ = true;
    if (standbyRuns_) askToYield();
  }
  standbyCue_.notify_all();
  standby_.join();
}

void IoRunner::finish(std::chrono::milliseconds grace) {
  endStandby();
  hold();
  work_.reset();
  auto end = std::chrono::steady_clock::now() + grace;
  while (!io_.stopped() && guarded([&] { return io_.run_until(end); }) > 0) {
  }
  io_.stop();
  release();
}

}  // namespace qv
