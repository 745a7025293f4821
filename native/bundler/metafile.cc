#include "bundler/metafile.h"

namespace qv::bundler {

std::optional<nlohmann::json> metafileInputs(std::string_view metafile) {
  nlohmann::json meta = nlohmann::json::parse(metafile, nullptr, false);
  if (!meta.is_object()) return std::nullopt;  // also when unparsable
  auto inputs = meta.find("inputs");
  if (inputs == meta.end() || !inputs->is_object()) return std::nullopt;
  return std::move(*inputs);
}

}  // namespace qv::bundler
