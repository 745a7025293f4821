// Checks kept in the user cache. An entry holds its key (qv's build, the
// compiler's version and the request), every fact the compiler learned from
// the disk (each file it read, each path it looked for, found or not, each
// directory it listed), the result, and the compiler's build information. A
// rerun whose facts all still hold answers from the entry without starting
// the compiler; after an edit the build information lets the compiler check
// again only what the edit touched. A cache that cannot be read or written
// changes no result: the check simply runs in full. An entry that no check
// has used for 30 days is removed when another is stored.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "language/compiler_files.h"
#include "language/service.h"

namespace qv {

struct CheckEntry {
  HostFacts facts;
  LanguageResult result;  // with the build information
  // Whether every fact still holds.
  bool holds() const;
};

class CheckCache {
 public:
  // The slot of request under the user's cache directory; inactive when there is none.
  static CheckCache open(const LanguageRequest& request);
  // A slot at directory, for tests.
  static CheckCache at(std::string directory, const LanguageRequest& request);

  // The slot's entry, when it is whole and made for the same key.
  std::optional<CheckEntry> lookup() const;
  // Records a result and the facts it rests on. Failures are ignored.
  void store(const HostFacts& facts, const LanguageResult& result) const;

  const std::string& entryPath() const { return entryPath_; }

 private:
  CheckCache(std::string entryPath, std::string key)
      : entryPath_(std::move(entryPath)), key_(std::move(key)) {}

  std::string entryPath_;  // empty: inactive
  std::string key_;
};

// Removes the entries in directory (the files named with suffix) that no
// check has used (their modification time is renewed on every use) for 30
// days. Removing an entry only makes a miss; failures are ignored.
void removeUnusedEntries(const std::string& directory, std::string_view suffix);

// Checks a project through the cache: an entry whose facts hold is the
// answer; otherwise the check runs, incrementally from the entry's build
// information when there is one, and its result is stored.
Result<LanguageResult> checkWithCache(LanguageRequest request, EngineTeardown teardown);

}  // namespace qv
