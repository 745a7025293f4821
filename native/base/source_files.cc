/*
 * Extracts a path's extension and tests it against the known source extensions.
 */
#include "base/source_files.h"

#include <algorithm>
#include <string>

#include "base/text.h"

namespace qv {

std::string_view extensionOf(std::string_view path) {
  size_t dot = path.rfind('.');
  if (dot == std::string_view::npos) return {};
  size_t separator = path.find_last_of("/\\");
  // This dot belongs to a directory name: "my.dir/script" has no extension.
  if (separator != std::string_view::npos && separator > dot) return {};
  return path.substr(dot);
}

bool isSourceExtension(std::string_view extension, bool ignoreCase) {
  // Lowering the input is enough because the table is in lower case.
  std::string lowered = ignoreCase ? asciiLowered(extension) : std::string(extension);
  return std::find(kSourceExtensions.begin(), kSourceExtensions.end(), lowered) !=
         kSourceExtensions.end();
}

}  // namespace qv
