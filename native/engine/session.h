// The engine session: runs one program text to its end.
#pragma once

#include <string>
#include <vector>

#include "base/error.h"

namespace qv {

// A program to run: its text and, when the bundler made it, the base64 payload
// of its source map, which maps the positions of printed stacks back to the
// original files; empty when the text is the user's own file.
struct Program {
  std::string text;
  std::string sourceMap;
};

MaybeError evalProgram(const std::string& scriptName, const Program& program,
                       const std::vector<std::string>& scriptArgs);

}  // namespace qv
