#include "platform/output.h"

#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace qv::platform {

namespace {

// The process ignores SIGPIPE so that a network peer cannot end it; for the
// standard streams the signal's default action is what every pipeline expects.
[[noreturn]] void endAsBrokenPipe() {
  std::signal(SIGPIPE, SIG_DFL);
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_UNBLOCK, &pipe, nullptr);
  std::raise(SIGPIPE);
  ::_exit(128 + SIGPIPE);  // not reached: the signal ends the process
}

}  // namespace

void writeStandard(std::FILE* stream, std::string_view text) {
  errno = 0;
  bool failed = std::fwrite(text.data(), 1, text.size(), stream) < text.size();
  failed = std::fflush(stream) != 0 || failed;
  if (failed && errno == EPIPE) endAsBrokenPipe();
  std::clearerr(stream);
}

}  // namespace qv::platform
