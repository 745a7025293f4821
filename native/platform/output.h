// Writing to the process's standard output and standard error.
#pragma once

#include <cstdio>
#include <string_view>

namespace qv::platform {

// Writes text to stream (stdout or stderr) and flushes it. Write errors are
// ignored, except that a reader that has gone away (a pipe whose other end is
// closed) ends the process at once and quietly, as the default action of
// SIGPIPE would: the status a shell sees is 141.
void writeStandard(std::FILE* stream, std::string_view text);

}  // namespace qv::platform
