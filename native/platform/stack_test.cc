#include "platform/stack.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <cstdint>
#include <thread>

namespace qv::platform {
namespace {

// The room below the caller by the C library's bounds of the thread's stack.
std::size_t libraryStackRoom() {
  pthread_attr_t attr;
  EXPECT_EQ(pthread_getattr_np(pthread_self(), &attr), 0);
  void* low = nullptr;
  std::size_t size = 0;
  EXPECT_EQ(pthread_attr_getstack(&attr, &low, &size), 0);
  pthread_attr_destroy(&attr);
  char here;
  return reinterpret_cast<std::uintptr_t>(&here) - reinterpret_cast<std::uintptr_t>(low);
}

// The two measures are taken a few frames apart.
constexpr std::size_t kFrames = 4096;

TEST(StackRoomTest, AgreesWithTheCLibraryOnTheMainThreadAndOnOthers) {
  std::size_t room = stackRoom();
  ASSERT_GT(room, 0u);
  EXPECT_NEAR(static_cast<double>(room), static_cast<double>(libraryStackRoom()), kFrames);
  std::size_t threadRoom = 0, threadLibraryRoom = 0;
  std::thread([&] {
    threadRoom = stackRoom();
    threadLibraryRoom = libraryStackRoom();
  }).join();
  ASSERT_GT(threadRoom, 0u);
  EXPECT_NEAR(static_cast<double>(threadRoom), static_cast<double>(threadLibraryRoom), kFrames);
}

}  // namespace
}  // namespace qv::platform
