#include "manifest.h"

namespace qv {

// Placeholder until the manifest reader lands: no project anywhere.
Result<std::optional<FoundProject>> findConfig(const std::string&) {
  return std::optional<FoundProject>();
}

bool isValidModuleName(const std::string&) { return false; }
bool isValidDigest(const std::string&) { return false; }

}  // namespace qv
