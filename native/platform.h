// Everything that differs between operating systems lives behind this header.
#pragma once

#include <string>
#include <string_view>

#include "base.h"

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

// Lexically cleans a path: drops "." segments, resolves ".." and repeated separators.
std::string cleanPath(std::string_view path);

// Parent directory of a cleaned absolute path ("/" stays "/").
std::string parentDir(std::string_view path);

// Last element of a path.
std::string baseName(std::string_view path);

// Joins path elements with the native separator.
std::string joinPath(std::string_view a, std::string_view b);

// Converts between native separators and "/". They are the same here, so both
// are identity functions; a backslash in a file name is an ordinary character.
std::string toSlash(std::string_view path);
std::string fromSlash(std::string_view path);

// Path of the running executable.
Result<std::string> executablePath();

}  // namespace qv::platform
