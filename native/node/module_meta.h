// import.meta and the CommonJS file names of a module inside a bundle: each
// module names its own source file, as it would when Node ran it unbundled.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qv::node {

// Whether source mentions import.meta, __filename or __dirname at all: only
// then does withModuleMeta have work to do.
bool mentionsModuleMeta(std::string_view source);

// source with import.meta.url, .filename, .dirname and .main replaced by the
// values for the module at the absolute path file (main: whether it is the
// program's entry), and __filename and __dirname defined for it when it uses
// them; nothing when source mentions none of them.
std::optional<std::string> withModuleMeta(std::string_view source, const std::string& file,
                                          bool main);

}  // namespace qv::node
