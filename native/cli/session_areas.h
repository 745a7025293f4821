// The areas that take part in every engine session, as the entry point hands
// them to the engine's set-up hook.
#pragma once

#include <span>

#include "engine/session_areas.h"

namespace qv {

// In the order each session installs them.
std::span<const InstallArea> sessionAreas();

}  // namespace qv
