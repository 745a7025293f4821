/*
 * Builds error chains whose causes are shared and immutable, and searches them for an errno.
 */
#include "base/error.h"

#include <cerrno>

namespace qv {

Error Error::wrap(std::string_view context, Error cause) {
  // The text is built first because the next line moves cause away.
  std::string text = std::string(context) + ": " + cause.text_;
  return withCause(std::move(text), std::move(cause));
}

Error Error::withCause(std::string text, Error cause) {
  Error wrapped(std::move(text));
  wrapped.cause_ = std::make_shared<const Error>(std::move(cause));
  return wrapped;
}

Error Error::join(const std::vector<Error>& errors) {
  std::string text;
  for (const Error& e : errors) {
    if (!text.empty()) text += '\n';
    text += e.text_;
  }
  // Only the texts survive: the joined error has no cause and errno 0.
  return Error(std::move(text));
}

int Error::sysErrno() const {
  // Goes from the outermost error inward and stops at the first nonzero errno.
  for (const Error* e = this; e; e = e->cause()) {
    if (e->errno_) return e->errno_;
  }
  return 0;
}

bool Error::isNotExist() const { return sysErrno() == ENOENT; }

std::string failureLine(const Error& error) { return "qv: " + error.text() + "\n"; }

}  // namespace qv
