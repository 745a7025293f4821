/*
 * Both functions ignore their arguments and return a fixed error, so callers take their failure
 * path.
 */
#include "build.h"

namespace qv {

MaybeError execute(const std::string&, const std::vector<std::string>&, bool) {
  return Error("qv run is not available yet");
}

Result<std::string> bundle(const std::string&, const std::string&, bool) {
  return Error("qv build is not available yet");
}

}  // namespace qv
