// The files that the compiler service sees, through four host functions:
// read, kind, entries and realpath. Paths under the library directory are answered
// from the library archive and the runtime declarations, never from the disk.
// The functions bound into the engine take and give service names (see
// service_names.h); the methods take real paths.
#pragma once

#include <quickjs.h>

#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "language/assets.h"

namespace qv {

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

  // Sets the context's opaque to these files and adds the four functions to object.
  void bindInto(JSContext* ctx, JSValueConst object);

 private:
  // The entry name of a path inside the library directory.
  std::optional<std::string> libraryEntry(const std::string& path) const;

  std::string libraryDir_;
  const LibraryArchive& archive_;
  std::string_view declarations_;
};

}  // namespace qv
