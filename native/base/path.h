// Portable path arithmetic on "/"-separated paths: no file-system access.
#pragma once

#include <string>
#include <string_view>

namespace qv {

// Lexically cleans a path: drops "." segments, resolves ".." and repeated separators.
std::string cleanPath(std::string_view path);

// Parent directory of a cleaned absolute path ("/" stays "/").
std::string parentDir(std::string_view path);

// Last element of a path.
std::string baseName(std::string_view path);

// Joins path elements with the native separator.
std::string joinPath(std::string_view a, std::string_view b);

// path as seen from the absolute directory base (an absolute path stays as
// it is), cleaned.
std::string resolvePath(std::string_view base, std::string_view path);

}  // namespace qv
