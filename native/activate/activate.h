// Swaps a staged installation into place.
#pragma once

#include <string>

#include "activate/disk.h"
#include "base/error.h"

namespace qv {

// Moves the staged executable, licence text and licence directory into the
// installation directory under a lock, keeping the replaced items in a backup
// directory until all three are in place and putting them back on failure.
MaybeError activate(const std::string& staging, const std::string& installation);

// The same on a given file system.
MaybeError activate(const std::string& staging, const std::string& installation,
                    ActivationDisk& disk);

}  // namespace qv
