// Program loading: turns a source file into one program text and runs it.
#pragma once

#include <string>
#include <vector>

#include "base.h"

namespace qv {

// Loads file and evaluates it in a fresh engine session.
MaybeError execute(const std::string& file, const std::vector<std::string>& scriptArgs, bool test);

// Bundles entry; with an output file the bundle is written there and the text is empty.
Result<std::string> bundle(const std::string& entry, const std::string& outfile, bool test);

}  // namespace qv
