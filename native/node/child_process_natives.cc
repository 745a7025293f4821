/*
 * Binds nothing for child_process: the call returns without touching its arguments.
 */
#include "node/natives.h"

namespace qv::node {

void bindChildProcess(JSContext*, JSValueConst) {}

}  // namespace qv::node
