// The engine session: runs one program text to its end.
#pragma once

#include <string>
#include <vector>

#include "base/error.h"

namespace qv {

MaybeError evalProgram(const std::string& scriptName, const std::string& program,
                       const std::vector<std::string>& scriptArgs);

}  // namespace qv
