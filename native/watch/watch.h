// Rebuilds and reruns a program whenever one of its sources changes.
#pragma once

#include <string>
#include <vector>

#include "base/error.h"

namespace qv {

MaybeError watch(const std::string& file, const std::string& outfile,
                 const std::vector<std::string>& scriptArgs);

}  // namespace qv
