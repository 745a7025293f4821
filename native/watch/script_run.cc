/*
 * Pairs a child process with a thread that passes its exit result to the inbox, which must
 * therefore outlive the run.
 */
#include "watch/script_run.h"

namespace qv {

Result<std::unique_ptr<ScriptRun>> ScriptRun::start(const Command& command,
                                                    std::string_view program, WatchInbox& inbox) {
  std::vector<std::string> args = {command.executable, "__run-compiled", command.file};
  args.insert(args.end(), command.scriptArgs.begin(), command.scriptArgs.end());
  auto process = platform::ChildProcess::start(command.executable, args, {.stdinBytes = program});
  if (!process) return process.error();
  return std::unique_ptr<ScriptRun>(new ScriptRun(std::move(*process), inbox));
}

ScriptRun::ScriptRun(std::unique_ptr<platform::ChildProcess> process, WatchInbox& inbox)
    : process_(std::move(process)) {
  waiter_ = std::thread([this, &inbox] { inbox.putExit(process_->wait()); });
}

ScriptRun::~ScriptRun() {
  // The kill comes first because the join waits for the thread, and the thread for the child's
  // end.
  process_->kill();
  waiter_.join();
}

}  // namespace qv
