// Whole-file helpers and the one form of a system error ("op path: message").
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/error.h"

namespace qv {

// A system error in the project's one form: "op path: message". An empty path
// still takes its place ("mkdir : message").
Error systemError(std::string_view op, std::string_view path, int sys_errno);

// A system call's error that concerns no path: "op: message".
Error systemError(std::string_view op, int sys_errno);

// Writes all of data to fd, resuming after partial writes and interruptions;
// path names the file in the error.
MaybeError writeAll(int fd, std::string_view data, std::string_view path);

// Reads a whole file.
Result<std::string> readFile(const std::string& path);

// Reads from an open descriptor to its end, or until `limit` bytes have
// arrived; errors name `path` ("read /dev/stdin: Is a directory").
Result<std::string> readAll(int fd, const std::string& path, size_t limit = SIZE_MAX);

// Reads a file that is a regular file (after following links) and nothing
// else: a directory, device, named pipe or socket fails without being read.
// At most limit + 1 bytes are read, so that an oversized file shows as such.
Result<std::string> readRegularFile(const std::string& path, size_t limit);

// Creates or truncates path and writes data; new files get `mode`.
MaybeError writeFile(const std::string& path, std::string_view data, unsigned mode = 0644);

// Called once the temporary file is complete, right before the rename; an
// error stops the publication and is returned.
using PublishCheck = std::function<MaybeError()>;

// Writes data to a new temporary file beside target (name prefix `prefix`
// and a random decimal number, created exclusively), then renames it over
// target. The temporary file is removed on every failure.
MaybeError publishFile(const std::string& target, std::string_view data, std::string_view prefix,
                       unsigned mode = 0644, const PublishCheck& beforeRename = {});

}  // namespace qv
