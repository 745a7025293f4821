// The commands `qv fmt` and `qv check`, and how they choose their sources.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace qv {

// Runs "fmt" or "check" with the arguments after the command word.
MaybeError languageCommand(const std::string& command, const std::vector<std::string>& args);

// The source files named by paths or found below them: absolute, links
// resolved, each once, in ascending byte order.
Result<std::vector<std::string>> languageFiles(const std::vector<std::string>& paths);

// Whether the path's extension is one of the source extensions, in any letter case.
bool sourceFile(std::string_view path);

// path relative to cwd, or path itself when it has no relative form.
std::string displayPath(const std::string& cwd, const std::string& path);

}  // namespace qv
