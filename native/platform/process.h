// Child processes.
#pragma once

#include <sys/types.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace qv::platform {

// A child process. Standard streams asked for as pipes are connected to this
// process (close-on-exec on our side); standard input may instead read a
// given text; the others are inherited, as are the working directory and the
// environment. The child never outlives this process: it is killed when this
// process ends, even by SIGKILL. Destroying the object kills the child if it
// still runs and reaps it (see abandon()).
// kill(), abandon() and wait() may be called from different threads.
class ChildProcess {
 public:
  struct Stdio {
    bool pipeStdin = false;
    bool pipeStdout = false;
    bool pipeStderr = false;
    // Standard input reads these bytes to their end (without pipeStdin).
    std::optional<std::string_view> stdinBytes{};
  };

  // Starts path with the arguments args (argv[0] included). The child gets
  // this process's environment with the "NAME=value" entries of environment
  // added, each replacing a variable of the same name.
  static Result<std::unique_ptr<ChildProcess>> start(
      const std::string& path, const std::vector<std::string>& args, Stdio stdio,
      const std::vector<std::string>& environment = {});
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();

  // Writes all of data to the child's standard input (one writer at a time).
  MaybeError writeStdin(std::string_view data);
  // Reads up to size bytes of the child's standard output or standard error; 0 at its end.
  Result<size_t> readStdout(char* buffer, size_t size);
  Result<size_t> readStderr(char* buffer, size_t size);

  // Ends the child at once; does nothing after it has been reaped.
  void kill();
  // Gives up the child when how it ends is of no more interest, so that
  // nothing waits while the system takes it down: reads in progress and later
  // ones return what it has written already and then its end, and wait()
  // and the destructor reap it only if it has ended by then (else the system
  // does, once this process has ended). The child is ended by kill() or, at
  // the latest, by the destructor: the threads that read it can stop first,
  // before its end keeps the system busy.
  void abandon();
  // Waits for the child to end and reaps it. A nonzero exit gives
  // "exit status N", death by a signal "signal: killed" and the like (an
  // abandoned child: "signal: killed").
  MaybeError wait();

 private:
  ChildProcess(pid_t pid, int stdinFd, int stdoutFd, int stderrFd, int abandonedFd)
      : pid_(pid),
        stdin_(stdinFd),
        stdout_(stdoutFd),
        stderr_(stderrFd),
        abandonedFd_(abandonedFd) {}

  // Reads from fd until the child is abandoned and nothing is left.
  Result<size_t> read(int fd, char* buffer, size_t size, std::string_view name);

  pid_t pid_;
  int stdin_;
  int stdout_;
  int stderr_;
  int abandonedFd_;   // readable once abandoned
  std::mutex mutex_;  // guards the fields below against kill() racing the reaping
  bool reaped_ = false;
  bool abandoned_ = false;
  MaybeError result_;
};

}  // namespace qv::platform
