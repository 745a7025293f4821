/*
 * Holds one process-wide list of area installers and runs them in order for a starting session,
 * stopping at the first error.
 */
#include "engine/session_areas.h"

namespace qv {

namespace {

std::span<const InstallArea> sessionAreas;

}  // namespace

void setSessionAreas(std::span<const InstallArea> areas) { sessionAreas = areas; }

MaybeError installSessionAreas(SessionRecord& record, JSValueConst bindings) {
  for (InstallArea install : sessionAreas) {
    if (MaybeError err = install(record, bindings)) return err;
  }
  return std::nullopt;
}

}  // namespace qv
