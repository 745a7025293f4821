// The bindings object that the bootstrap script receives as the global __qvBindings:
// the script arguments, the version, the engine's host functions and those
// that the areas above the engine install through the session's set-up hook.
#pragma once

#include <quickjs.h>

#include <string>
#include <vector>

#include "base/error.h"

namespace qv {

class SessionRecord;

// Builds the bindings object (args, version, testRun, print, readText, writeText,
// then each session area's functions) and publishes it as the global __qvBindings.
MaybeError installBindings(SessionRecord& record, const std::vector<std::string>& args,
                           bool testRun);

}  // namespace qv
