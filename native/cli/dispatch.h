// The command-line dispatcher: one command per process.
#pragma once

#include <string>
#include <vector>

#include "base/error.h"

namespace qv {

// Runs the command named by the first argument; returns its error, if any.
MaybeError command(const std::vector<std::string>& args);

}  // namespace qv
