// The stack of the calling thread, for the engine's native stack limit.
#pragma once

#include <cstddef>

namespace qv::platform {

// Bytes of stack left below the caller on the current thread; 0 when unknown.
std::size_t stackRoom();

}  // namespace qv::platform
