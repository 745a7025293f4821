// The bundler's metadata of a build (its metafile), as far as qv reads it.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace qv::bundler {

// The "inputs" object of a metafile: each input's name (relative to the
// build's working directory, absolute, or a built-in module's) mapped to its
// record, which lists its "imports". nullopt when the text is no metafile.
std::optional<nlohmann::json> metafileInputs(std::string_view metafile);

}  // namespace qv::bundler
