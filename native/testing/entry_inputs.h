// The inputs that each entry of a build with several entry points reaches,
// read from the build's metafile: those its entry point reaches through
// imports of any kind, every file whose change could change the entry's
// output. A test file's build can then be kept and checked apart from those
// of the files it was built with.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bundler/metafile.h"

namespace qv {

class EntryInputs {
 public:
  explicit EntryInputs(bundler::Metafile metafile);

  // The inputs, in the metafile's order, that the entry point reaches whose
  // output the metafile names output; nullopt when it names no such output,
  // or no entry point for it.
  std::optional<std::vector<bundler::MetafileInput>> of(const std::string& output) const;

 private:
  bundler::Metafile metafile_;
  std::map<std::string, size_t> inputIndex_;        // by name
  std::map<std::string, std::string> entryPoints_;  // by output name
};

}  // namespace qv
