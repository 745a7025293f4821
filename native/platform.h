// Everything that differs between operating systems lives behind this header.
#pragma once

#include <sys/types.h>

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base.h"

namespace qv::platform {

// Operating system and processor names of this build, e.g. "linux" and "amd64".
std::string_view osName();
std::string_view archName();

// Name of the executable item of an installation, e.g. "bin/qv".
std::string_view executableItem();

// The user's cache directory: $XDG_CACHE_HOME, else $HOME/.cache.
Result<std::string> userCacheDir();

// The absolute, lexically cleaned form of path against the working directory.
Result<std::string> absolutePath(std::string_view path);

// Lexically cleans a path: drops "." segments, resolves ".." and repeated separators.
std::string cleanPath(std::string_view path);

// Parent directory of a cleaned absolute path ("/" stays "/").
std::string parentDir(std::string_view path);

// Last element of a path.
std::string baseName(std::string_view path);

// Joins path elements with the native separator.
std::string joinPath(std::string_view a, std::string_view b);

// Converts between native separators and "/". They are the same here, so both
// are identity functions; a backslash in a file name is an ordinary character.
std::string toSlash(std::string_view path);
std::string fromSlash(std::string_view path);

// Creates path and any missing parents with mode; an existing directory is fine.
MaybeError makeDirAll(const std::string& path, unsigned mode = 0755);

// Path of the running executable.
Result<std::string> executablePath();

// A child process. Standard streams asked for as pipes are connected to this
// process (close-on-exec on our side); the others are inherited. Destroying
// the object kills the child if it still runs and reaps it. kill() and wait()
// may be called from different threads.
class ChildProcess {
 public:
  struct Stdio {
    bool pipeStdin = false;
    bool pipeStdout = false;
  };

  // Starts path with the arguments args (argv[0] included).
  static Result<std::unique_ptr<ChildProcess>> start(const std::string& path,
                                                     const std::vector<std::string>& args,
                                                     Stdio stdio);
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();

  // Writes all of data to the child's standard input (one writer at a time).
  MaybeError writeStdin(std::string_view data);
  // Reads up to size bytes of the child's standard output; 0 at its end.
  Result<size_t> readStdout(char* buffer, size_t size);

  // Ends the child at once; does nothing after it has been reaped.
  void kill();
  // Waits for the child to end and reaps it. A nonzero exit gives
  // "exit status N", death by a signal "signal: killed" and the like.
  MaybeError wait();

 private:
  ChildProcess(pid_t pid, int stdinFd, int stdoutFd)
      : pid_(pid), stdin_(stdinFd), stdout_(stdoutFd) {}

  pid_t pid_;
  int stdin_;
  int stdout_;
  std::mutex mutex_;  // guards reaped_ and result_ against kill() racing the reaping
  bool reaped_ = false;
  MaybeError result_;
};

}  // namespace qv::platform
