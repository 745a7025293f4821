// Stamps of files that qv fmt --check found formatted, kept in the user cache: one empty entry
// per file content, named by a digest of the content together with qv's
// build (which holds the formatter and its settings). A file whose content
// has a stamp is not formatted again. A stamp that cannot be read or written
// only costs the time of formatting the file.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "language/service.h"

namespace qv {

class FormatStamps {
 public:
  // The stamps under the user's cache directory; inactive when there is none.
  static FormatStamps open();
  // Stamps kept in directory, for tests.
  static FormatStamps at(std::string directory);

  // The stamp name of a file's current content; nullopt when it cannot be read.
  std::optional<std::string> stampOf(const std::string& path) const;
  bool has(const std::string& stamp) const;
  // Records that the content with stamp is formatted. Failures are ignored.
  void add(const std::string& stamp) const;

 private:
  FormatStamps(std::string directory, std::string buildKey)
      : directory_(std::move(directory)), buildKey_(std::move(buildKey)) {}

  std::string directory_;  // empty: inactive
  std::string buildKey_;
};

// Runs a "fmt --check" request on the files that have no stamp, and stamps each of
// them that it finds formatted. The count is that of every file requested.
Result<LanguageResult> formatWithStamps(LanguageRequest request, EngineTeardown teardown);

}  // namespace qv
