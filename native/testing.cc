/*
 * Fails every call with a fixed error, reading no path.
 */
#include "testing.h"

namespace qv {

MaybeError testFiles(const std::vector<std::string>&) { return Error("qv test is not available yet"); }

}  // namespace qv
