#include "cli/session_areas.h"

#include "http/serve_activity.h"
#include "node/natives.h"
#include "web/natives.h"

namespace qv {

namespace {

// An area joins every session with one line here.
constexpr InstallArea kSessionAreas[] = {
    installHttpArea,
    web::installWebArea,
    node::installNodeArea,
};

}  // namespace

std::span<const InstallArea> sessionAreas() { return kSessionAreas; }

}  // namespace qv
