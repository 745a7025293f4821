#include "platform/stack.h"

#include <pthread.h>

#include <cstdint>

namespace qv::platform {

std::size_t stackRoom() {
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return 0;
  void* low = nullptr;
  std::size_t size = 0;
  int got = pthread_attr_getstack(&attr, &low, &size);
  pthread_attr_destroy(&attr);
  char here;
  auto sp = reinterpret_cast<std::uintptr_t>(&here);
  auto bottom = reinterpret_cast<std::uintptr_t>(low);
  if (got != 0 || sp <= bottom || sp - bottom > size) return 0;
  return sp - bottom;
}

}  // namespace qv::platform
