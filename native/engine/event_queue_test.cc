#include "engine/event_queue.h"

#include <gtest/gtest.h>

#include <future>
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

}  // namespace
}  // namespace qv
