#include "platform/stack.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/file.h"

// The C library's record of the stack pointer as the process started.
extern "C" void* __libc_stack_end;

namespace qv::platform {

namespace {

// Where the calling thread's stack lies; found once per thread.
struct StackBounds {
  std::uintptr_t bottom = 0;
  std::size_t size = 0;  // 0: unknown
};

StackBounds findThreadStackBounds() {
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return {};
  void* low = nullptr;
  std::size_t size = 0;
  int got = pthread_attr_getstack(&attr, &low, &size);
  pthread_attr_destroy(&attr);
  if (got != 0) return {};
  return {reinterpret_cast<std::uintptr_t>(low), size};
}

// The mapping of the memory map that holds address, and the end of the one
// before it.
struct Mapping {
  std::uintptr_t end = 0;
  std::uintptr_t previousEnd = 0;
};

std::optional<Mapping> findMapping(std::string_view map, std::uintptr_t address) {
  std::uintptr_t previousEnd = 0;
  while (!map.empty()) {
    std::size_t lineEnd = map.find('\n');
    std::string_view line = map.substr(0, lineEnd);
    map.remove_prefix(lineEnd == std::string_view::npos ? map.size() : lineEnd + 1);
    std::uintptr_t from = 0, to = 0;
    const char* end = line.data() + line.size();
    auto [dash, fromError] = std::from_chars(line.data(), end, from, 16);
    if (fromError != std::errc() || dash == end || *dash != '-') continue;
    if (std::from_chars(dash + 1, end, to, 16).ec != std::errc()) continue;
    if (from <= address && address < to) return Mapping{to, previousEnd};
    previousEnd = to;
  }
  return std::nullopt;
}

// The main thread's stack, bounded as the C library bounds it but with the
// memory map read directly (the library's formatted reading of it was a
// tenth of a short script's start-up): the stack ends with the page holding
// the start-up stack pointer and reaches down by the stack limit, less what
// lies above that page (arguments, environment), and never into the mapping
// below.
StackBounds findMainStackBounds() {
  rlimit limit{};
  Result<std::string> map = readFile("/proc/self/maps");
  if (getrlimit(RLIMIT_STACK, &limit) != 0 || !map) return findThreadStackBounds();
  auto start = reinterpret_cast<std::uintptr_t>(__libc_stack_end);
  std::optional<Mapping> mapping = findMapping(*map, start);
  if (!mapping) return findThreadStackBounds();
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  std::uintptr_t top = (start & ~(page - 1)) + page;
  std::uintptr_t size = (limit.rlim_cur - (mapping->end - top)) & ~(page - 1);
  if (size > top - mapping->previousEnd) size = top - mapping->previousEnd;
  return {top - size, size};
}

StackBounds findStackBounds() {
  return getpid() == gettid() ? findMainStackBounds() : findThreadStackBounds();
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
