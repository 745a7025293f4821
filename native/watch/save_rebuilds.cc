#include "watch/save_rebuilds.h"

#include <functional>

#include "base/file.h"
#include "base/path.h"
#include "base/text.h"
#include "bundler/metafile.h"
#include "platform/output.h"

namespace qv {

namespace {

// A digest of the contents of the file at path; none when it cannot be read.
std::optional<size_t> digestOf(const std::string& path) {
  auto contents = readFile(path);
  if (!contents) return std::nullopt;
  return std::hash<std::string>{}(*contents);
}

void printNotice(const std::string& text) { platform::writeStandard(stderr, text + "\n"); }

}  // namespace

Result<std::unique_ptr<SaveRebuilds>> SaveRebuilds::start(std::string workingDir,
                                                          std::set<std::string> builtinInputs) {
  std::unique_ptr<SaveRebuilds> rebuilds(
      new SaveRebuilds(std::move(workingDir), std::move(builtinInputs)));
  auto saves = platform::FileChangeNotification::start(
      [self = rebuilds.get()](const std::vector<std::string>& saved) { self->rebuild(saved); });
  if (!saves) return saves.error();
  rebuilds->saves_ = std::move(*saves);
  return rebuilds;
}

SaveRebuilds::~SaveRebuilds() { stop(); }

void SaveRebuilds::follow(const std::string& metafile) {
  std::optional<std::vector<bundler::MetafileInput>> read = bundler::readMetafileInputs(metafile);
  if (!read) return;
  std::map<std::string, Input> inputs;
  for (const bundler::MetafileInput& input : *read) {
    if (!builtinInputs_.count(input.name))  // a built-in module has no file
      inputs.emplace(resolvePath(workingDir_, input.name), Input{input.name, std::nullopt});
  }
  std::vector<std::string> paths;
  {
    std::lock_guard lock(mutex_);
    // A new input's contents are taken as the build read them.
    for (auto& [path, input] : inputs) {
      auto known = inputs_.find(path);
      input.digest = known != inputs_.end() ? known->second.digest : digestOf(path);
      paths.push_back(path);
    }
    inputs_ = std::move(inputs);
  }
  saves_->watchFiles(paths);
}

void SaveRebuilds::attach(bundler::Context& context) { context_ = &context; }

void SaveRebuilds::stop() {
  if (saves_) saves_->stop();
  context_ = nullptr;
}

// The notices are those that the context prints for the rebuilds it starts itself.
void SaveRebuilds::rebuild(const std::vector<std::string>& saved) {
  bundler::Context* context = context_;
  if (!context) return;
  std::string changed;  // the name of the first input whose contents changed
  {
    std::lock_guard lock(mutex_);
    for (const std::string& path : saved) {
      auto input = inputs_.find(path);
      if (input == inputs_.end()) continue;
      std::optional<size_t> digest = digestOf(path);
      if (digest && digest == input->second.digest) continue;
      input->second.digest = digest;
      if (changed.empty()) changed = input->second.name;
    }
  }
  if (changed.empty()) return;
  printNotice("[watch] build started (change: " + quote(changed) + ")");
  context->rebuild();  // the context logs the build's messages; the end hooks take its result
  printNotice("[watch] build finished");
}

}  // namespace qv
