// Replaces a source file's text with its formatted text, never leaving a
// half-written file and never overwriting a change made in the meantime.
#pragma once

#include <string>

#include "base/error.h"

namespace qv {

// Writes after to a new ".qv-fmt-" file beside path with path's permission
// bits and renames it over path, provided path is a writable regular file that
// still holds exactly before. The temporary file is gone after every outcome.
MaybeError applyFormat(const std::string& path, const std::string& before,
                       const std::string& after);

}  // namespace qv
