// What differs between operating systems about the running system: names of
// this build, the user's cache directory, the working and executable paths.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.h"

namespace qv::platform {

// Operating system and processor names of this build, e.g. "linux" and "amd64".
std::string_view osName();
std::string_view archName();

// Name of the executable item of an installation, e.g. "bin/qv".
std::string_view executableItem();

// The user's cache directory: $XDG_CACHE_HOME, else $HOME/.cache.
Result<std::string> userCacheDir();

// The absolute, lexically cleaned form of path against the working directory.
Result<std::string> absolutePath(std::string_view path);

// Creates path and any missing parents with mode; an existing directory is fine.
MaybeError makeDirAll(const std::string& path, unsigned mode = 0755);

// Path of the running executable.
Result<std::string> executablePath();

// Bytes of physical memory of the machine; 0 when unknown.
uint64_t physicalMemory();

}  // namespace qv::platform
