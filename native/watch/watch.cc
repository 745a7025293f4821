#include "watch/watch.h"

namespace qv {

MaybeError watch(const std::string&, const std::string&, const std::vector<std::string>&) {
  return Error("watch mode is not available yet");
}

}  // namespace qv
