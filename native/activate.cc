/*
 * Refuses every activation with a fixed error and ignores both paths.
 */
#include "activate.h"

namespace qv {

MaybeError activate(const std::string&, const std::string&) {
  return Error("qv __activate is not available yet");
}

}  // namespace qv
