/*
 * Answers every request to evaluate a program with an error and runs nothing.
 */
#include "host.h"

namespace qv {

MaybeError evalProgram(const std::string&, const std::string&, const std::vector<std::string>&) {
  return Error("the engine is not available yet");
}

}  // namespace qv
