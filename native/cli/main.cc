// Entry point: runs one command and turns its error into "qv: ..." and status 1.
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/dispatch.h"
#include "cli/session_areas.h"
#include "node/natives.h"

int main(int argc, char** argv) {
  // A client that goes away must not kill the process through SIGPIPE.
  std::signal(SIGPIPE, SIG_IGN);
  qv::setSessionAreas(qv::sessionAreas());
  std::vector<std::string> args(argv + 1, argv + argc);
  if (auto err = qv::command(args)) {
    std::string line = qv::failureLine(*err);
    std::fwrite(line.data(), 1, line.size(), stderr);
    return 1;
  }
  std::fflush(stdout);
  // A script may end with the status it set as process.exitCode.
  return qv::node::requestedExitStatus();
}
