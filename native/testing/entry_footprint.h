// What each entry of a build with several entry points stands on, read from
// the build's metafile: the inputs its entry point reaches through imports
// of any kind (every file whose change could change what the entry runs) and
// the chunks its output loads. A test file's build can then be kept and
// checked apart from those of the files it was built with.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "bundler/metafile.h"

namespace qv {

struct EntryFootprint {
  std::vector<bundler::MetafileInput> inputs;  // in the metafile's order
  std::set<std::string> chunks;                // output names, as the metafile gives them
};

class EntryFootprints {
 public:
  explicit EntryFootprints(bundler::Metafile metafile);

  // The footprint of the entry whose output the metafile names output;
  // nullopt when it names no such output, or no entry point for it.
  std::optional<EntryFootprint> of(const std::string& output) const;

 private:
  bundler::Metafile metafile_;
  std::map<std::string, size_t> inputIndex_;   // by name
  std::map<std::string, size_t> outputIndex_;  // by name
};

}  // namespace qv
