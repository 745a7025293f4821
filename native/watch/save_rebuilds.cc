#include "watch/save_rebuilds.h"

#include <nlohmann/json.hpp>

#include "base/path.h"
#include "base/text.h"
#include "platform/output.h"

namespace qv {

namespace {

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
  auto parsed = nlohmann::json::parse(metafile, nullptr, false);
  if (!parsed.is_object() || !parsed["inputs"].is_object()) return;
  std::map<std::string, std::string> names;
  std::vector<std::string> paths;
  for (const auto& [name, input] : parsed["inputs"].items()) {
    if (builtinInputs_.count(name)) continue;  // no file
    std::string path = resolvePath(workingDir_, name);
    paths.push_back(path);
    names.emplace(std::move(path), name);
  }
  {
    std::lock_guard lock(mutex_);
    names_ = std::move(names);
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
  std::string name;
  {
    std::lock_guard lock(mutex_);
    auto it = names_.find(saved.front());
    name = it != names_.end() ? it->second : saved.front();
  }
  printNotice("[watch] build started (change: " + quote(name) + ")");
  context->rebuild();  // the context logs the build's messages; the end hooks take its result
  printNotice("[watch] build finished");
}

}  // namespace qv
