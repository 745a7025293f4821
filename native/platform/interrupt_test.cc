/*
 * Raises real signals in the test process to check that a notification takes over their handling,
 * calls back once from its own thread, and hands the handling back when stopped.
 */
#include "platform/interrupt.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>

namespace qv::platform {
namespace {

using namespace std::chrono_literals;

std::atomic<int> ownHandlerCalls = 0;
void ownHandler(int) { ++ownHandlerCalls; }

TEST(InterruptNotificationTest, TheFirstSignalNotifiesOnceAndStopRestoresTheHandling) {
  std::signal(SIGTERM, ownHandler);
  std::mutex mutex;
  std::condition_variable changed;
  int calls = 0;
  auto notification = InterruptNotification::start([&] {
    std::lock_guard lock(mutex);
    ++calls;
    changed.notify_all();
  });
  ASSERT_TRUE(notification.ok()) << notification.error().text();
  EXPECT_FALSE((*notification)->received());

  // raise() returns after the handler has run on this thread, so received() can be checked below
  // without waiting for the callback.
  std::raise(SIGTERM);
  std::raise(SIGINT);
  EXPECT_TRUE((*notification)->received());
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, 10s, [&] { return calls > 0; }));
  }
  (*notification)->stop();
  // Read without the mutex: stop() has joined the thread that writes it.
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(ownHandlerCalls, 0);

  std::raise(SIGTERM);
  EXPECT_EQ(ownHandlerCalls, 1);
  std::signal(SIGTERM, SIG_DFL);
}

TEST(InterruptNotificationTest, OneRunsAtATimeAndStoppingWithoutASignalNotifiesNothing) {
  bool called = false;
  auto first = InterruptNotification::start([&] { called = true; });
  ASSERT_TRUE(first.ok()) << first.error().text();
  auto second = InterruptNotification::start([] {});
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.error().text(), "signal notification is already running");
  // Destroying it also clears the running flag, which is what lets the third start below succeed.
  first->reset();  // stops
  EXPECT_FALSE(called);

  auto again = InterruptNotification::start([] {});
  EXPECT_TRUE(again.ok());
}

}  // namespace
}  // namespace qv::platform
