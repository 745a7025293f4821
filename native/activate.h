// Swaps a staged installation into place.
#pragma once

#include <string>

#include "base.h"

namespace qv {

MaybeError activate(const std::string& staging, const std::string& installation);

}  // namespace qv
