// The files that the compiler service sees, through four host functions:
// read, kind, entries and realpath. Paths under the library directory are answered
// from the library archive and the runtime declarations, never from the disk.
// The functions bound into the engine take and give service names (see
// service_names.h); the methods take real paths.
#pragma once

#include <quickjs.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/error.h"
#include "language/assets.h"

namespace qv {

// What the host told the compiler about the disk, one fact per query and
// path: the query ('r' read, 'k' kind, 'e' entries, 'p' realpath) and the
// answer, with file contents and listings as their SHA-256 digests. The
// compiler's result depends on the disk through these facts alone.
using HostFacts = std::map<std::pair<char, std::string>, std::string>;

// The answer the disk gives now to a query, as a fact records it; nullopt
// when it cannot be had.
std::optional<std::string> diskAnswer(char query, const std::string& path);

class CompilerFiles {
 public:
  CompilerFiles(std::string libraryDir, const LibraryArchive& archive,
                std::string_view declarations)
      : libraryDir_(std::move(libraryDir)), archive_(archive), declarations_(declarations) {}

  // The text of a file; no value when it does not exist.
  Result<std::optional<std::string>> read(const std::string& path) const;
  // 0 nothing, 1 file, 2 directory.
  int kind(const std::string& path) const;
  // The JSON text {"directories": [...], "files": [...]} of a real directory,
  // its entry names given as service names.
  Result<std::string> entries(const std::string& path) const;
  // The real path with links resolved, or path itself when that fails.
  std::string realpath(const std::string& path) const;

  // Records into facts every answer from the disk from now on; a fact that
  // cannot be recorded clears complete.
  void recordInto(HostFacts* facts, bool* complete) {
    facts_ = facts;
    complete_ = complete;
  }

  // Sets the context's opaque to this host and adds the four functions to object.
  void bindInto(JSContext* ctx, JSValueConst object);

 private:
  // The entry name of a path inside the library directory.
  std::optional<std::string> libraryEntry(const std::string& path) const;
  void note(char query, const std::string& path, std::optional<std::string> answer) const;

  std::string libraryDir_;
  const LibraryArchive& archive_;
  std::string_view declarations_;
  HostFacts* facts_ = nullptr;
  bool* complete_ = nullptr;
};

}  // namespace qv
