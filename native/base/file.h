// Whole-file helpers and the one form of a system error ("op path: message").
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"

namespace qv {

// A system error in the project's one form: "op path: message".
Error systemError(std::string_view op, std::string_view path, int sys_errno);

// Writes all of data to fd, resuming after partial writes and interruptions;
// path names the file in the error.
MaybeError writeAll(int fd, std::string_view data, std::string_view path);

// Reads a whole file.
Result<std::string> readFile(const std::string& path);

// Creates or truncates path and writes data; new files get `mode`.
MaybeError writeFile(const std::string& path, std::string_view data, unsigned mode = 0644);

// Writes data to a new temporary file beside target (name prefix `prefix`),
// then renames it over target. The temporary file is removed on every failure.
MaybeError publishFile(const std::string& target, std::string_view data, std::string_view prefix,
                       unsigned mode = 0644);

}  // namespace qv
