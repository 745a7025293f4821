// Finding test files by name under the current directory.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "platform/disk.h"

namespace qv {

// Whether a file name has a script extension and a stem ending in ".test" or ".spec".
bool isTestFileName(std::string_view name);

// Walks "." depth first, entries in byte order of their names, and returns the
// paths of the regular test files relative to it. The first error stops the walk.
Result<std::vector<std::string>> discoverTests(Disk& disk);
Result<std::vector<std::string>> discoverTests();

}  // namespace qv
