/*
 * Finds the inputs that an output's entry point depends on, itself included. The constructor
 * builds the name lookups, and each query walks the import graph from the entry point without
 * changing any member.
 */
#include "testing/entry_inputs.h"

namespace qv {

EntryInputs::EntryInputs(bundler::Metafile metafile) : metafile_(std::move(metafile)) {
  for (size_t i = 0; i < metafile_.inputs.size(); i++)
    inputIndex_.emplace(metafile_.inputs[i].name, i);
  for (const bundler::MetafileOutput& output : metafile_.outputs) {
    // Outputs without an entry point are left out, so they and unknown names fail the same first
    // lookup in of().
    if (output.entryPoint) entryPoints_.emplace(output.name, *output.entryPoint);
  }
}

std::optional<std::vector<bundler::MetafileInput>> EntryInputs::of(
    const std::string& output) const {
  auto entryPoint = entryPoints_.find(output);
  if (entryPoint == entryPoints_.end()) return std::nullopt;
  auto start = inputIndex_.find(entryPoint->second);
  if (start == inputIndex_.end()) return std::nullopt;
  std::vector<bool> reached(metafile_.inputs.size());
  std::vector<size_t> pending = {start->second};
  reached[start->second] = true;
  while (!pending.empty()) {
    // Refers into metafile_, not pending, so it outlives the pop and the pushes below.
    const bundler::MetafileInput& input = metafile_.inputs[pending.back()];
    pending.pop_back();
    for (const bundler::MetafileImport& import : input.imports) {
      if (import.external) continue;
      auto next = inputIndex_.find(import.path);
      if (next == inputIndex_.end() || reached[next->second]) continue;
      reached[next->second] = true;
      pending.push_back(next->second);
    }
  }
  std::vector<bundler::MetafileInput> inputs;
  // Collecting by position gives the metafile's order without a sort.
  for (size_t i = 0; i < reached.size(); i++) {
    if (reached[i]) inputs.push_back(metafile_.inputs[i]);
  }
  return inputs;
}

}  // namespace qv
