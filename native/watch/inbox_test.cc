/*
 * Tests the inbox's waiting and the order of its events, with a second thread where putBundle()
 * has to block.
 */
#include "watch/inbox.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace qv {
namespace {

using namespace std::chrono_literals;

std::string bundleOf(const WatchInbox::Event& event) {
  auto* bundle = std::get_if<WatchInbox::Bundle>(&event);
  return bundle ? bundle->program : "<not a bundle>";
}

TEST(WatchInboxTest, ASecondBundleWaitsUntilTheFirstIsTaken) {
  WatchInbox inbox;
  ASSERT_TRUE(inbox.putBundle("first"));
  std::atomic<bool> handedOver = false;
  std::thread builder([&] {
    EXPECT_TRUE(inbox.putBundle("second"));
    handedOver = true;
  });
  // Gives the builder time to reach its wait; if it starts later, the check below still holds.
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(handedOver);
  EXPECT_EQ(bundleOf(inbox.take()), "first");
  // Taking "first" made room, so the builder can finish; the join ensures that the flag is set
  // before it is read.
  builder.join();
  EXPECT_TRUE(handedOver);
  EXPECT_EQ(bundleOf(inbox.take()), "second");
}

// "taken" fills the slot until the close, so the builder gets false whether or not it was already
// waiting.
TEST(WatchInboxTest, ClosingReleasesAWaitingBundleAndComesFirst) {
  WatchInbox inbox;
  ASSERT_TRUE(inbox.putBundle("taken"));
  std::thread builder([&] { EXPECT_FALSE(inbox.putBundle("dropped")); });
  std::this_thread::sleep_for(20ms);
  inbox.putExit(Error("exit status 1"));
  inbox.close();
  builder.join();
  EXPECT_TRUE(std::holds_alternative<WatchInbox::Closed>(inbox.take()));
  EXPECT_FALSE(inbox.putBundle("late"));
}

TEST(WatchInboxTest, AnExitComesBeforeABundleAndCanBeDropped) {
  WatchInbox inbox;
  ASSERT_TRUE(inbox.putBundle("next"));
  inbox.putExit(Error("exit status 2"));
  auto event = inbox.take();
  auto* exit = std::get_if<WatchInbox::ChildExit>(&event);
  ASSERT_TRUE(exit && exit->result);
  EXPECT_EQ(exit->result->text(), "exit status 2");

  // A result without an error fills the slot too, so without dropExit() take() would return it
  // before "next".
  inbox.putExit(std::nullopt);
  inbox.dropExit();
  EXPECT_EQ(bundleOf(inbox.take()), "next");
}

}  // namespace
}  // namespace qv
