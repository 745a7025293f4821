// Test files bundled together: one build for every group of files that share
// build settings, each file an entry point of its own whose bundle imports
// "qv:test" instead of carrying a copy, so that one precompiled copy of the
// module serves every engine.
#pragma once

#include <string>
#include <vector>

#include "base/error.h"
#include "engine/session.h"

namespace qv {

// How one test file runs.
struct TestProgram {
  enum class Kind {
    kFailed,    // error holds why the file cannot run (missing, not a file, bad manifest)
    kBatched,   // code holds the file's bundle, which imports "qv:test"
    kSeparate,  // the batch cannot speak for the file: it is bundled alone, as a test entry
  };
  Kind kind = Kind::kSeparate;
  MaybeError error;
  std::string absolutePath;  // kBatched: the file's, which names its bundle
  Program code;              // kBatched: the bundle and its source map
};

// The programs of files, by position. A group whose build reports errors
// leaves all its files kSeparate, so that each file's own build reports its
// errors exactly; so does a group where a file requires "qv:test" (a require
// needs the module bundled in).
std::vector<TestProgram> bundleTests(const std::vector<std::string>& files);

// The session of a batched test file at absolute path: the generated entry,
// named apart from the file, and the modules it imports.
struct BatchedSession {
  std::string entryName;
  Program entry;  // carries the file's source map, for stacks through its bundle
  ModuleTable modules;
};
BatchedSession batchedSession(const std::string& absoluteFile, Program code);

}  // namespace qv
