// How the child_process natives take a child's standard stream: "pipe",
// "ignore", or the number of a descriptor of this process that the child gets
// in its place (its own number: the stream is inherited).
#pragma once

#include <charconv>
#include <string_view>
#include <system_error>

namespace qv::node {

struct StdioMode {
  bool pipe = false;
  bool ignore = false;
  int fd = -1;
};

inline StdioMode stdioMode(std::string_view mode) {
  if (mode == "ignore") return {.ignore = true};
  int fd = -1;
  auto [end, error] = std::from_chars(mode.data(), mode.data() + mode.size(), fd);
  if (error == std::errc() && end == mode.data() + mode.size() && fd >= 0) return {.fd = fd};
  return {.pipe = true};
}

}  // namespace qv::node
