// Text helpers: %q quoting, joining, trimming.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qv {

// Quotes text the way Go's %q verb does: double quotes, backslash escapes for
// quotes, backslashes and characters that cannot be printed.
std::string quote(std::string_view text);

// The items with separator between each two.
std::string joinText(const std::vector<std::string>& items, std::string_view separator);

// Trims ASCII white space at both ends.
std::string_view trimSpace(std::string_view text);

}  // namespace qv
