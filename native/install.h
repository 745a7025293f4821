// The pinned ES modules of qv.json: installation into the module caches.
#pragma once

#include "base.h"

namespace qv {

MaybeError installModules(bool offline);

}  // namespace qv
