// Starting a child process that ends with this process (POSIX side of
// ChildProcess).
#pragma once

#include <sys/types.h>

#include <array>
#include <span>
#include <string>

#include "base/error.h"

namespace qv::platform {

// Starts path with argv and envp (both null-terminated). descriptors[i] is
// the descriptor of this process that becomes the child's descriptor i, -1
// for none: standard streams (0 to 2) given -1 are inherited, a higher one is
// left closed. The child starts with no signal blocked and SIGPIPE at
// its default action, and is killed when this process ends, however it ends: it never outlives its
// parent (a watched program would keep its port, a bundler would idle on).
// A non-empty cwd is the child's working directory (a failed change fails the start).
Result<pid_t> spawnChild(const std::string& path, char* const argv[], char* const envp[],
                         std::span<const int> descriptors, const std::string& cwd = {});

inline Result<pid_t> spawnChild(const std::string& path, char* const argv[], char* const envp[],
                                std::array<int, 3> stdio, const std::string& cwd = {}) {
  return spawnChild(path, argv, envp, std::span<const int>(stdio), cwd);
}

}  // namespace qv::platform
