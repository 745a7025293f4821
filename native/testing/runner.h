// Test discovery and execution.
#pragma once

#include <string>
#include <vector>

#include "base/error.h"

namespace qv {

MaybeError testFiles(const std::vector<std::string>& args);

}  // namespace qv
