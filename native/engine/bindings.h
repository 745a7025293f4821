// The host object that the bootstrap script receives as the global __qvHost:
// the script arguments, the version, the engine's host functions and those
// that the areas above the engine install through the session's set-up hook.
#pragma once

#include <quickjs.h>

#include <string>
#include <vector>

#include "base/error.h"

namespace qv {

class SessionRecord;

// Builds the host object (args, version, testRun, print, readText, writeText,
// then each session area's functions) and publishes it as the global __qvHost.
MaybeError installBindings(SessionRecord& record, const std::vector<std::string>& args,
                           bool testRun);

}  // namespace qv
