#include "install.h"

namespace qv {

MaybeError installModules(bool) { return Error("qv install is not available yet"); }

}  // namespace qv
