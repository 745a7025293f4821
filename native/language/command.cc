#include "language/command.h"

namespace qv {

MaybeError languageCommand(const std::string& word, const std::vector<std::string>&) {
  return Error("qv " + word + " is not available yet");
}

}  // namespace qv
