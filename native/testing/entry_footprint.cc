/*
 * Answers, for one output of a build, which inputs its entry point depends on and which other
 * outputs it loads. The constructor indexes both lists by name; each query then runs one graph
 * walk twice, over inputs from the entry point and over outputs from the output itself. The
 * indexes hold positions in metafile_, so its lists must not change after construction.
 */
#include "testing/entry_footprint.h"

#include <algorithm>

namespace qv {

namespace {

// The items that start reaches through the imports that edges gives, start
// included, by index in items, in order.
template <typename Item, typename Edges>
std::vector<size_t> reachedFrom(size_t start, const std::vector<Item>& items,
                                const std::map<std::string, size_t>& index, Edges edges) {
  std::vector<bool> seen(items.size());
  std::vector<size_t> pending = {start}, reached;
  seen[start] = true;
  while (!pending.empty()) {
    size_t at = pending.back();
    pending.pop_back();
    reached.push_back(at);
    for (const bundler::MetafileImport& import : edges(items[at])) {
      // An external import is passed over even when its path names a known item; below, a path
      // that names none is ignored.
      if (import.external) continue;
      auto next = index.find(import.path);
      if (next == index.end() || seen[next->second]) continue;
      // Marked when pushed, not when popped, so an item is pending at most once and import cycles
      // end.
      seen[next->second] = true;
      pending.push_back(next->second);
    }
  }
  // The stack visits items in no useful order; sorting the positions restores the metafile's.
  std::sort(reached.begin(), reached.end());
  return reached;
}

}  // namespace

EntryFootprints::EntryFootprints(bundler::Metafile metafile) : metafile_(std::move(metafile)) {
  for (size_t i = 0; i < metafile_.inputs.size(); i++)
    inputIndex_.emplace(metafile_.inputs[i].name, i);
  for (size_t i = 0; i < metafile_.outputs.size(); i++)
    outputIndex_.emplace(metafile_.outputs[i].name, i);
}

std::optional<EntryFootprint> EntryFootprints::of(const std::string& output) const {
  auto outputAt = outputIndex_.find(output);
  if (outputAt == outputIndex_.end()) return std::nullopt;
  const std::optional<std::string>& entryPoint = metafile_.outputs[outputAt->second].entryPoint;
  auto inputAt = entryPoint ? inputIndex_.find(*entryPoint) : inputIndex_.end();
  if (inputAt == inputIndex_.end()) return std::nullopt;
  EntryFootprint footprint;
  auto imports = [](const auto& item) -> const std::vector<bundler::MetafileImport>& {
    return item.imports;
  };
  for (size_t input : reachedFrom(inputAt->second, metafile_.inputs, inputIndex_, imports))
    footprint.inputs.push_back(metafile_.inputs[input]);
  for (size_t chunk : reachedFrom(outputAt->second, metafile_.outputs, outputIndex_, imports)) {
    // The walk includes its start, but an output is not a chunk of its own.
    if (chunk != outputAt->second) footprint.chunks.insert(metafile_.outputs[chunk].name);
  }
  return footprint;
}

}  // namespace qv
