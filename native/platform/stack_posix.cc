#include "platform/stack.h"

#include <pthread.h>

#include <cstdint>

namespace qv::platform {

namespace {

// Where the calling thread's stack lies; found once per thread, as the main
// thread's is found by reading the process's memory map.
struct StackBounds {
  std::uintptr_t bottom = 0;
  std::size_t size = 0;  // 0: unknown
};

StackBounds findStackBounds() {
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return {};
  void* low = nullptr;
  std::size_t size = 0;
  int got = pthread_attr_getstack(&attr, &low, &size);
  pthread_attr_destroy(&attr);
  if (got != 0) return {};
  return {reinterpret_cast<std::uintptr_t>(low), size};
}

}  // namespace

std::size_t stackRoom() {
  thread_local const StackBounds bounds = findStackBounds();
  char here;
  auto sp = reinterpret_cast<std::uintptr_t>(&here);
  if (bounds.size == 0 || sp <= bounds.bottom || sp - bounds.bottom > bounds.size) return 0;
  return sp - bounds.bottom;
}

}  // namespace qv::platform
