// One run of a bundle in a fresh child process of this executable
// (`__run-compiled`), and the thread that waits for the child's end.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/error.h"
#include "platform/process.h"
#include "watch/inbox.h"

namespace qv {

class ScriptRun {
 public:
  struct Command {
    std::string executable;
    std::string file;  // as the user typed it
    std::vector<std::string> scriptArgs;
  };

  // Starts the child with program on its standard input; the watcher's own
  // output streams, directory and environment are the child's. Its exit
  // result goes to inbox.
  static Result<std::unique_ptr<ScriptRun>> start(const Command& command, std::string_view program,
                                                  WatchInbox& inbox);
  ScriptRun(const ScriptRun&) = delete;
  ScriptRun& operator=(const ScriptRun&) = delete;
  // Kills the child if it still runs and returns once its exit result is in
  // the inbox.
  ~ScriptRun();

 private:
  ScriptRun(std::unique_ptr<platform::ChildProcess> process, WatchInbox& inbox);

  std::unique_ptr<platform::ChildProcess> process_;
  std::thread waiter_;
};

}  // namespace qv
