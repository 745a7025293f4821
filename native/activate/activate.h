// Swaps a staged installation into place.
#pragma once

#include <string>

#include "base/error.h"
#include "platform/disk.h"

namespace qv {

// Moves the staged executable, licence text and licence directory into the
// installation directory under a lock, keeping the replaced items in a backup
// directory until all three are in place and putting them back on failure.
MaybeError activate(const std::string& staging, const std::string& installation);

// The same on a given file system.
MaybeError activate(const std::string& staging, const std::string& installation, Disk& disk);

}  // namespace qv
