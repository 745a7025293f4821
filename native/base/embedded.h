// Read-only files built into the executable: "VERSION", "modules/...",
// "starter/..." and the bundler binary "esbuild".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// The contents of an embedded file, or nothing when no such file was built in.
std::optional<std::string_view> embeddedFile(std::string_view name);

// Names of every embedded file under a prefix such as "starter/", sorted.
std::vector<std::string_view> embeddedFilesUnder(std::string_view prefix);

// The version text: the embedded "VERSION" with white space trimmed at both ends.
const std::string& versionText();

// The same, for a file whose absence is a defect of the program: aborts with a message.
std::string_view requireEmbeddedFile(std::string_view name);

}  // namespace qv
