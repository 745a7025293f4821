// The compiler service's embedded assets: the compiler bytecode (a gzip
// stream) and the archive of standard declaration files.
#pragma once

#include <zip.h>

#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"

namespace qv {

struct ZipApi;

// The archive of standard declaration files, read in place over the embedded
// bytes: nothing is extracted, an entry is inflated when it is read.
class LibraryArchive {
 public:
  static Result<LibraryArchive> open();
  LibraryArchive(LibraryArchive&& other) noexcept;
  LibraryArchive& operator=(LibraryArchive&&) = delete;
  LibraryArchive(const LibraryArchive&) = delete;
  ~LibraryArchive();

  bool has(const std::string& name) const;
  // The text of an entry; no value when there is no such entry.
  Result<std::optional<std::string>> read(const std::string& name) const;

 private:
  LibraryArchive(const ZipApi& zip, zip_t* archive) : zip_(&zip), archive_(archive) {}
  const ZipApi* zip_;
  zip_t* archive_;
};

// The compiler bytecode, decompressed in full.
Result<std::string> compilerBytecode();

// Decompresses one gzip stream.
Result<std::string> gunzip(std::string_view data);

}  // namespace qv
