// Threads with a stack of a chosen size.
#pragma once

#include <cstddef>
#include <functional>

#include "base/error.h"

namespace qv::platform {

// Runs body on a new thread whose stack holds stackBytes and waits for it to
// end. Fails only when the thread cannot be started.
MaybeError runOnThread(std::size_t stackBytes, const std::function<void()>& body);

}  // namespace qv::platform
