/*
 * Fails every call with a fixed error, whatever the argument.
 */
#include "scaffold.h"

namespace qv {

MaybeError scaffold(const std::string&) { return Error("qv init is not available yet"); }

}  // namespace qv
