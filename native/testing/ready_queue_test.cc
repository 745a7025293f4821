/*
 * Checks the order in which the queue hands out indexes, how it waits and how it ends, draining it
 * on the test's own thread or on a second one.
 */
#include "testing/ready_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace qv {
namespace {

std::vector<size_t> takeAll(ReadyQueue& queue) {
  std::vector<size_t> order;
  while (std::optional<size_t> next = queue.take()) order.push_back(*next);
  return order;
}

TEST(ReadyQueueTest, HandsOutReadyFilesFirstInListOrderOrStrictlyInListOrder) {
  struct Case {
    bool inOrder;
    std::vector<size_t> takenBeforeTheRest;  // after 3 and 1 are published
  };
  for (const Case& c : {Case{false, {1, 3}}, Case{true, {}}}) {
    SCOPED_TRACE(c.inOrder ? "in order" : "ready first");
    ReadyQueue queue(5, c.inOrder);
    queue.publish(3);
    queue.publish(1);
    // Publishing 1 twice must not hand it out twice.
    queue.publish(1);
    std::vector<size_t> taken;
    // In order, index 0 is not ready yet, so a take() here would block for good; that case expects
    // none and makes no call.
    for (size_t i = 0; i < c.takenBeforeTheRest.size(); i++) taken.push_back(*queue.take());
    EXPECT_EQ(taken, c.takenBeforeTheRest);
    queue.publishAll();
    std::vector<size_t> rest = takeAll(queue);
    std::vector<size_t> expected =
        c.inOrder ? std::vector<size_t>{0, 1, 2, 3, 4} : std::vector<size_t>{0, 2, 4};
    EXPECT_EQ(rest, expected);
    EXPECT_FALSE(queue.take());
  }
}

TEST(ReadyQueueTest, AWaitingThreadTakesWhatIsPublishedLaterAndEndsWithTheLast) {
  ReadyQueue queue(3, false);
  queue.publish(1);
  EXPECT_EQ(queue.take(), 1u);
  std::vector<size_t> rest;
  std::thread taker([&] { rest = takeAll(queue); });
  queue.publish(2);
  queue.publish(0);
  taker.join();
  // The taker may get 2 before 0 is published, or find both ready and get 0 first, so the order is
  // sorted away.
  std::sort(rest.begin(), rest.end());
  EXPECT_EQ(rest, (std::vector<size_t>{0, 2}));
}

TEST(ReadyQueueTest, AnEmptyRunHandsOutNothing) {
  ReadyQueue queue(0, false);
  EXPECT_FALSE(queue.take());
}

}  // namespace
}  // namespace qv
