// The help of one command: `qv <command> --help` or `-h`.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// The help of the command `word` when its arguments ask for it with "--help"
// or "-h" where the command reads its own arguments: before any "--", and for
// run only in the file's place, since what follows the file is the script's.
// The help is the command's line of `usage`, then what its arguments and
// options do. No value when the arguments do not ask, or the word has no help.
std::optional<std::string> commandHelp(std::string_view usage, std::string_view word,
                                       const std::vector<std::string>& args);

}  // namespace qv
