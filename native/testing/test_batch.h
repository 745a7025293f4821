// Test files bundled together: one build for every group of files that share
// build settings, each file an entry point of its own whose bundle imports
// "qv:test" instead of carrying a copy, so that one precompiled copy of the
// module serves every engine; code that files share goes into chunks of its
// own, compiled once, which their bundles import.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "base/error.h"
#include "engine/session.h"
#include "program/bundle_cache.h"

namespace qv {

// A module that the bundles of several test files share: a chunk of the
// bundler's output, which they import by name.
struct TestChunk {
  std::string name;        // as the bundles import it: "qv-chunk:/" and its file name
  std::string outputPath;  // as the bundler names the output
  std::string code;        // compiled, or source text when it does not compile
  bool compiled = false;
  std::string sourceMap;  // base64 payload
};

// How one test file runs: bundled alone, as a test entry, when the batch
// cannot speak for it;
struct SeparateTest {};

// from its bundle in the batch, which imports "qv:test";
struct BatchedTest {
  std::string absolutePath;  // the file's, which names its bundle
  Program code;              // the bundle (or its compiled module) and its source map
  bool compiled = false;     // code holds the module compiled, as the cache keeps it
  // From a new build: the module as the file's session compiled it, for the
  // cache; empty when the session did not compile it.
  std::string newlyCompiled;
  std::shared_ptr<const std::vector<TestChunk>> chunks;  // those of its build
};

// or not at all, for the reason given (missing, not a file, bad manifest).
struct FailedTest {
  Error error;
};

using TestProgram = std::variant<SeparateTest, BatchedTest, FailedTest>;

// Test files bundled together. A group whose build reports errors leaves all
// its files separate, so that each file's own build reports its errors
// exactly; so does a group where a file requires "qv:test" (a require needs
// the module bundled in). A group comes from the bundle cache with its files'
// modules compiled; a new build goes there once its files have run and each
// has compiled its module.
class TestBatch {
 public:
  explicit TestBatch(const std::vector<std::string>& files);

  // The programs of the files, by position.
  std::vector<TestProgram>& programs() { return programs_; }

  // Keeps each new build in the bundle cache when all its modules compiled.
  void keep();

 private:
  // A new build, waiting for its modules.
  struct Built {
    BundleCache cache;
    InputFingerprint fingerprint;
    std::vector<size_t> entryFiles;        // by entry: the first file that has it
    std::vector<std::string> outputNames;  // by entry
    std::vector<std::string> sourceMaps;   // by entry
    std::vector<bundler::OutputFile> chunkOutputs;
  };
  struct Group;
  // What a group's build gave: its output files by path, the shared chunks,
  // and for a new build the fingerprint the cache keeps it under.
  struct GroupOutputs {
    std::map<std::string, std::string> files;
    std::vector<TestChunk> chunks;
    std::optional<InputFingerprint> fingerprint;
    bool cached = false;
  };
  void bundleGroup(Group& group);
  static bundler::BuildOptions batchOptions(Group& group, const std::string& workingDir);
  static std::optional<GroupOutputs> cachedOutputs(std::vector<bundler::OutputFile> files,
                                                   const std::set<std::string>& entryOutputs,
                                                   const std::string& workingDir);
  static std::optional<GroupOutputs> newOutputs(const BundleCache& cache,
                                                bundler::BuildOptions options,
                                                const std::set<std::string>& entryOutputs,
                                                const std::string& workingDir);
  std::vector<size_t> batchPrograms(const Group& group, const GroupOutputs& outputs,
                                    const std::vector<std::string>& outputNames,
                                    const std::shared_ptr<const std::vector<TestChunk>>& chunks);
  void keepLater(BundleCache cache, GroupOutputs& outputs, std::vector<size_t> entryFiles,
                 std::vector<std::string> outputNames, const std::vector<TestChunk>& chunks);
  static std::optional<std::vector<TestChunk>> chunksOf(
      const std::map<std::string, std::string>& outputs, const std::set<std::string>& entryOutputs,
      const std::string& workingDir, bool cached);
  static void compileChunks(std::vector<TestChunk>& chunks);

  std::vector<TestProgram> programs_;
  std::vector<Built> built_;
};

// The session of a batched test file: the generated entry, named apart from
// the file, and the modules it imports. Takes the program's code; a new
// bundle's module is compiled into the program's newlyCompiled.
struct BatchedSession {
  std::string entryName;
  Program entry;  // carries the file's source map, for stacks through its bundle
  ModuleTable modules;
};
BatchedSession batchedSession(BatchedTest& program);

}  // namespace qv
