// Formatting and type checking with the embedded compiler.
#pragma once

#include <string>
#include <vector>

#include "base/error.h"

namespace qv {

MaybeError languageCommand(const std::string& word, const std::vector<std::string>& args);

}  // namespace qv
