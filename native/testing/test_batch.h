// Test files bundled together: one build for every group of files that share
// build settings, each file an entry point of its own whose bundle imports
// "qv:test" instead of carrying a copy, so that one precompiled copy of the
// module serves every engine. Each bundle holds all the other code its file
// runs, in the order a build of the file alone has it run, whichever files
// are built with it.
#pragma once

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "base/error.h"
#include "engine/session.h"
#include "platform/memo_disk.h"
#include "program/input_fingerprint.h"
#include "testing/ready_queue.h"
#include "testing/test_file_cache.h"

namespace qv {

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
};

// or not at all, for the reason given (missing, not a file, bad manifest).
struct FailedTest {
  Error error;
};

using TestProgram = std::variant<SeparateTest, BatchedTest, FailedTest>;

// Test files bundled together: one build for the files of every group of
// files with the same module aliases, of those whose builds the cache does
// not hold. A build that reports errors leaves its files separate, so that
// each file's own build reports its errors exactly; so does a file that
// requires "qv:test" (a require needs the module bundled in). A file from the
// cache comes with its module compiled; a new build goes there, one slot per
// file, once its file has run and compiled its module.
//
// The programs are prepared on a thread of the batch's own, and each file is
// handed out as soon as its program is ready: the files the cache holds run
// while the others build.
class TestBatch {
 public:
  // Starts preparing the programs of files. inOrder hands the files out
  // strictly in list order, as for a run of one file at a time.
  TestBatch(std::vector<std::string> files, bool inOrder);
  // Waits for the preparation to end.
  ~TestBatch() = default;
  TestBatch(const TestBatch&) = delete;
  TestBatch& operator=(const TestBatch&) = delete;

  // The next file to run, by position, once its program is ready; nullopt
  // when every file has been handed out.
  std::optional<size_t> next() { return ready_.take(); }

  // Waits until the cache has been asked for every file (or the preparation
  // ended early): threads that run files beyond one can wait, so that the
  // lookups, on which the build waits, are not starved of processors.
  void awaitLookups();

  // The program of a file that next() handed out.
  TestProgram& program(size_t file) { return programs_[file]; }

  // Keeps the builds of the files that compiled their modules in the cache,
  // once every file has run.
  void keep();

 private:
  struct Group;
  // A file's slot and a new build of the file, waiting for its module.
  struct Built {
    TestFileCache cache;
    InputFingerprint fingerprint;
    size_t file;  // the first file of the list that is it
    std::string sourceMap;
  };
  // A file the cache does not hold: its entry in the group, and its slot.
  struct Missing {
    size_t entry;
    TestFileCache cache;
  };
  void prepare();
  void markLookedUp();
  std::vector<Missing> lookUpGroup(Group& group);
  void buildMissing(const Group& group, std::vector<Missing> missing);
  void batchEntry(const Group& group, size_t entry, Program code, bool compiled);
  void publishEntry(const Group& group, size_t entry);

  std::vector<std::string> files_;
  std::vector<TestProgram> programs_;
  std::vector<Built> built_;
  ReadyQueue ready_;
  // Every look at the file system while preparing: a run looks at the paths
  // that many files share once, before its builds and again after each.
  MemoDisk disk_;
  std::mutex lookupsMutex_;
  std::condition_variable lookupsDone_;
  bool lookedUp_ = false;
  std::jthread preparing_;  // last, so that it ends before the rest goes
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
