#include "engine/event_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

namespace qv {
namespace {

using namespace std::chrono_literals;

// The engine thread waits without a time limit, so only a wake-up lets it run
// an offered step.
TEST(EventQueue, WakeDeliversQuietOffersToASleepingEngine) {
  EventQueue queue;
  std::promise<void> sleeping;
  auto ran = std::async(std::launch::async, [&] {
    sleeping.set_value();
    return queue.runOne(std::nullopt);
  });
  sleeping.get_future().wait();
  std::this_thread::sleep_for(20ms);  // into the wait, most likely

  int steps = 0;
  std::promise<bool> taken;
  queue.offerQuietly([&] { ++steps; }, [&](bool ok) { taken.set_value(ok); });
  queue.wake();

  ASSERT_EQ(ran.wait_for(10s), std::future_status::ready);
  EXPECT_TRUE(ran.get());
  EXPECT_TRUE(taken.get_future().get());
  EXPECT_EQ(steps, 1);
}

TEST(EventQueue, QuietOfferOnAClosedQueueFailsAtOnce) {
  EventQueue queue;
  queue.close();
  bool result = true;
  queue.offerQuietly([] {}, [&](bool ok) { result = ok; });
  EXPECT_FALSE(result);
  EXPECT_FALSE(queue.runOne(0ms));
}

// A pump that does nothing but wait until it is interrupted, as the HTTP
// server's I/O does while no client sends anything.
class IdlePump : public EventQueue::Pump {
 public:
  void run(EventQueue::Deadline deadline) override {
    std::unique_lock lock(mutex_);
    ++runs;
    auto interrupted = [this] { return interrupted_; };
    if (deadline) {
      interrupt_.wait_until(lock, *deadline, interrupted);
    } else {
      interrupt_.wait(lock, interrupted);
    }
    interrupted_ = false;
  }
  void interrupt() override {
    {
      std::lock_guard lock(mutex_);
      interrupted_ = true;
    }
    interrupt_.notify_one();
  }
  std::atomic<int> runs{0};

 private:
  std::mutex mutex_;
  std::condition_variable interrupt_;
  bool interrupted_ = false;
};

// An engine thread that waits by pumping hears of offers, wake-ups and the
// queue's closing from other threads, and of its time limit.
TEST(EventQueue, PumpingEngineIsInterruptedByOffersAndClose) {
  EventQueue queue;
  IdlePump pump;
  queue.setPump(&pump);
  EXPECT_FALSE(queue.runOne(20ms));
  EXPECT_GE(pump.runs, 1);

  auto pumping = [&](int runs) {
    for (int i = 0; i < 1000 && pump.runs < runs; ++i) std::this_thread::sleep_for(5ms);
  };
  int steps = 0;
  for (bool quietly : {false, true}) {
    int runs = pump.runs + 1;
    auto ran = std::async(std::launch::async, [&] { return queue.runOne(std::nullopt); });
    pumping(runs);
    if (quietly) {
      queue.offerQuietly([&] { ++steps; }, [](bool) {});
      queue.wake();
    } else {
      queue.offer([&] { ++steps; }, [](bool) {});
    }
    ASSERT_EQ(ran.wait_for(10s), std::future_status::ready);
    EXPECT_TRUE(ran.get());
  }
  EXPECT_EQ(steps, 2);

  int runs = pump.runs + 1;
  auto closed = std::async(std::launch::async, [&] { return queue.runOne(std::nullopt); });
  pumping(runs);
  queue.close();
  ASSERT_EQ(closed.wait_for(10s), std::future_status::ready);
  EXPECT_FALSE(closed.get());
  queue.setPump(nullptr);
}

}  // namespace
}  // namespace qv
