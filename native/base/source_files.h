// What names a JavaScript or TypeScript source file.
#pragma once

#include <array>
#include <string_view>

namespace qv {

// The extensions of source files, in lower case.
inline constexpr std::array<std::string_view, 8> kSourceExtensions = {
    ".js", ".ts", ".mjs", ".cjs", ".mts", ".cts", ".jsx", ".tsx"};

// The extension of path: from the last "." after the last "/" or "\", or empty.
std::string_view extensionOf(std::string_view path);

// Whether extension is one of kSourceExtensions; ignoreCase also takes ".TS".
bool isSourceExtension(std::string_view extension, bool ignoreCase = false);

}  // namespace qv
