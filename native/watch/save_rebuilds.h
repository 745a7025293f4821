// Rebuilds as soon as a source is saved. A watching context polls its inputs
// and notices every change by itself, but only on its next look, some tens of
// milliseconds later; the kernel's notice of a save comes at once.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/error.h"
#include "bundler/client.h"
#include "platform/file_changes.h"

namespace qv {

// Follows the inputs of a context's builds and asks the context for a
// rebuild when one of them is saved with new contents. A save that leaves
// the contents as they were starts nothing, as with the context's own
// watching, which compares contents too: a program that rewrites one of its
// inputs unchanged is not rerun without end. That watching stays the
// backstop: it notices the files that no build names as inputs (such as a
// package.json) and a save made while a build runs. A rebuild asked for while
// the context builds already joins that build, so one save builds once.
class SaveRebuilds {
 public:
  // workingDir: the directory that the input names of metafiles are relative
  // to; builtinInputs: the names of inputs that are served by qv itself.
  static Result<std::unique_ptr<SaveRebuilds>> start(std::string workingDir,
                                                     std::set<std::string> builtinInputs);
  SaveRebuilds(const SaveRebuilds&) = delete;
  SaveRebuilds& operator=(const SaveRebuilds&) = delete;
  ~SaveRebuilds();

  // Follows the inputs named by a successful build's metafile; from any thread.
  void follow(const std::string& metafile);
  // Rebuilds go to context from now on, until stop().
  void attach(bundler::Context& context);
  // Waits for a rebuild under way to end and stops following saves.
  void stop();

 private:
  SaveRebuilds(std::string workingDir, std::set<std::string> builtinInputs)
      : workingDir_(std::move(workingDir)), builtinInputs_(std::move(builtinInputs)) {}
  void rebuild(const std::vector<std::string>& saved);

  std::string workingDir_;
  std::set<std::string> builtinInputs_;
  std::atomic<bundler::Context*> context_{nullptr};
  struct Input {
    std::string name;              // in the metafile
    std::optional<size_t> digest;  // of the contents last seen; none: unreadable
  };

  std::mutex mutex_;
  std::map<std::string, Input> inputs_;  // by path
  std::unique_ptr<platform::FileChangeNotification> saves_;
};

}  // namespace qv
