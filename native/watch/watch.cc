#include "watch/watch.h"

#include <cstdio>
#include <memory>

#include "bundler/client.h"
#include "platform/interrupt.h"
#include "platform/system.h"
#include "program/program.h"
#include "watch/inbox.h"
#include "watch/save_rebuilds.h"
#include "watch/script_run.h"

namespace qv {

namespace {

// Hands every successful bundle to the watch loop, and its inputs to the
// rebuilds on save, if any. A failed build hands nothing: the context has
// logged its messages and the running child goes on.
bundler::Plugin watchPlugin(std::shared_ptr<WatchInbox> inbox,
                            std::shared_ptr<SaveRebuilds> rebuilds) {
  return {"qv-watch", [=](bundler::PluginBuild& build) {
            build.onEnd([=](const bundler::BuildResult& result) -> MaybeError {
              if (result.errors.empty() && !result.outputFiles.empty()) {
                inbox->putBundle(result.outputFiles.front().contents);
                if (rebuilds) rebuilds->follow(result.metafile);
              }
              return std::nullopt;
            });
          }};
}

// Rebuilds on save, or none where the system gives no notice of saves: the
// context's own polling then notices every change by itself.
std::shared_ptr<SaveRebuilds> startSaveRebuilds() {
  auto workingDir = platform::absolutePath(".");
  if (!workingDir) return nullptr;
  auto started = SaveRebuilds::start(*workingDir, builtinInputNames());
  if (!started) return nullptr;
  return std::move(*started);
}

void printError(const Error& error) {
  std::string line = "qv: " + error.text() + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

// The watch loop: runs each bundle in a fresh child, one child at a time,
// until watching ends or a child cannot start. The child that runs at the
// end is killed and waited for.
MaybeError runBundles(WatchInbox& inbox, const ScriptRun::Command& command,
                      const platform::InterruptNotification& interrupts) {
  std::unique_ptr<ScriptRun> child;
  for (;;) {
    WatchInbox::Event event = inbox.take();
    if (auto* bundle = std::get_if<WatchInbox::Bundle>(&event)) {
      child.reset();  // kills the previous child and waits for it
      inbox.dropExit();
      auto started = ScriptRun::start(command, bundle->program, inbox);
      if (!started) return started.error();
      child = std::move(*started);
    } else if (auto* exit = std::get_if<WatchInbox::ChildExit>(&event)) {
      // A child that ended with the interrupt sent to the whole process
      // group is not reported: watching ends with it.
      if (interrupts.received()) return std::nullopt;
      if (exit->result) printError(*exit->result);
      child.reset();  // not restarted: the next successful build starts one
    } else {
      return std::nullopt;
    }
  }
}

// Watches with the options that start-up prepared, until an interrupt or a
// failure. In run mode, rebuilds also start as soon as an input is saved.
MaybeError watchWith(const bundler::BuildOptions& options, WatchInbox& inbox,
                     platform::InterruptNotification& interrupts, const ScriptRun::Command& command,
                     SaveRebuilds* rebuilds) {
  if (auto err = bundler::startServiceForWatching()) return err;
  auto context = bundler::Context::open(options);
  if (!context) return context.error();
  if (rebuilds) rebuilds->attach(**context);
  MaybeError result = (*context)->watch();
  if (!result) result = runBundles(inbox, command, interrupts);
  // Closing the inbox releases an end hook that waits for room, so the
  // context's last build, and a rebuild for a save, can finish and the
  // context be disposed.
  interrupts.stop();
  inbox.close();
  if (rebuilds) rebuilds->stop();
  (*context)->dispose();
  return result;
}

}  // namespace

MaybeError watch(const std::string& file, const std::string& outfile,
                 const std::vector<std::string>& scriptArgs) {
  auto options = buildOptions(file, outfile, false);
  if (!options) return options.error();
  options->logLevel = "info";
  auto executable = platform::executablePath();
  if (!executable) return executable.error();

  auto inbox = std::make_shared<WatchInbox>();
  auto interrupts = platform::InterruptNotification::start([inbox] { inbox->close(); });
  if (!interrupts) return interrupts.error();
  // Build mode: the bundler writes the output file itself and nothing runs.
  std::shared_ptr<SaveRebuilds> rebuilds;
  if (outfile.empty()) {
    rebuilds = startSaveRebuilds();
    options->metafile = rebuilds != nullptr;
    options->plugins.push_back(watchPlugin(inbox, rebuilds));
  }
  return watchWith(*options, *inbox, **interrupts, {*executable, file, scriptArgs}, rebuilds.get());
}

}  // namespace qv
