// File names as the compiler service sees them. The compiler takes every
// backslash in a path for a separator and reads a name's bytes as UTF-8, while
// a Linux file name may hold a backslash as an ordinary character, and any
// bytes at all. Each such byte crosses into the service as two Unicode
// noncharacters, which the compiler's path functions leave alone and which the
// way back turns into that byte again; every other name crosses unchanged.
#pragma once

#include <string>
#include <string_view>

namespace qv {

// The name that stands for path inside the service.
std::string toServiceName(std::string_view path);

// The path a service name stands for. Also applied to whole texts of the
// service (its diagnostics), whose file names are service names.
std::string fromServiceName(std::string_view name);

}  // namespace qv
