// Creates a starter project.
#pragma once

#include <string>

#include "base/error.h"

namespace qv {

MaybeError scaffold(const std::string& directory);

}  // namespace qv
