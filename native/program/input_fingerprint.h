// What the output of a bundle depends on in the file system: the contents of
// every input, and everything module resolution consulted to pick those
// inputs (the directories it probed, the node_modules directories it walked,
// package.json, tsconfig.json and jsconfig.json files). Recorded after a build
// from the bundler's metadata and checked again before a cached bundle is
// used: one fact that no longer holds makes the bundle unusable. Everything
// is looked at through the disk given.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "bundler/metafile.h"
#include "platform/disk.h"

namespace qv {

struct InputFact {
  enum class Kind : char { file = 'f', directory = 'd' };
  Kind kind;
  std::string path;   // absolute
  std::string value;  // as observeFact gives it
  // The path's status just before value was observed, as statusStamp gives
  // it: while the status is the same, so is the value; empty: none.
  std::string stamp;

  bool operator==(const InputFact&) const = default;
};

// The current value of a fact: for a file the SHA-256 digest of its contents,
// for a directory a digest of its resolved path and of its entries (names,
// kinds and link targets); "-" when path is no such thing. nullopt when it
// cannot be read.
std::optional<std::string> observeFact(Disk& disk, InputFact::Kind kind, const std::string& path);

// The status of an existing path (which file it is, its size, and its
// modification and status change times), when it changed long enough ago
// that any later change will show as a later status change time; empty
// otherwise.
std::string statusStamp(Disk& disk, const std::string& path);

// A change must lie this long before a build's start for the build to have
// certainly seen it: status change times come from a clock that may lag, and
// some file systems keep them in whole seconds.
constexpr int64_t kSettledNs = 2'000'000'000;

// The modules that qv serves itself, as the bundler's metadata names them:
// loaded into a bundle (an input "qv:qv:fs", of the namespace "qv") or left
// as its imports ("qv:test"). Their text is part of qv's own build.
struct ServedModules {
  std::set<std::string> inputs;
  std::set<std::string> imports;
};

// What is taken just before a build: the time, and the settings files above
// the paths the build is given, which the build reads and which may be gone
// (leaving no trace) by the time its fingerprint is recorded.
struct BuildStart {
  int64_t timeNs = 0;
  std::vector<InputFact> facts;
};
BuildStart observeBuildStart(Disk& disk, const std::vector<std::string>& namedFiles);

class InputFingerprint {
 public:
  // The fingerprint of a finished build, from the inputs of its metadata
  // (the bundler's metafile), the build's working directory and what was
  // taken at its start. Inputs and imports that served names are no files.
  // namedFiles are the paths the build was given (entry points, alias
  // targets): facts also cover where each leads, through any link on the
  // way. Fails with the reason when the output may depend on something that
  // facts do not capture, or when anything recorded changed after the build
  // started (the build may have seen the old state and the facts the new).
  static Result<InputFingerprint> record(Disk& disk,
                                         const std::vector<bundler::MetafileInput>& inputs,
                                         const std::string& workingDir, const ServedModules& served,
                                         const std::vector<std::string>& namedFiles,
                                         const BuildStart& start);

  // Whether every fact still holds: its path has the status it had, or
  // failing that, the value it had.
  bool holds(Disk& disk) const;

  const std::vector<InputFact>& facts() const { return facts_; }

  std::string encode() const;
  // nullopt when text is not a whole encoded fingerprint.
  static std::optional<InputFingerprint> decode(std::string_view text);

 private:
  std::vector<InputFact> facts_;
};

}  // namespace qv
