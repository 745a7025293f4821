// The set-up hook through which the areas above the engine take part in every
// session: as a session starts, each area installs its host functions on the
// bindings object (which the bootstrap script receives) and may register its
// activities with the session's record. The areas are chosen once, by the
// program's entry point, before the first session starts.
#pragma once

#include <quickjs.h>

#include <span>

#include "base/error.h"

namespace qv {

class SessionRecord;

// Installs an area's host functions on bindings; runs on the engine thread
// before the bootstrap script.
using InstallArea = MaybeError (*)(SessionRecord& record, JSValueConst bindings);

// Sets the areas that every later session installs, in this order. The
// entries must outlive every session.
void setSessionAreas(std::span<const InstallArea> areas);

// Installs the areas in a starting session.
MaybeError installSessionAreas(SessionRecord& record, JSValueConst bindings);

}  // namespace qv
