// The outputs of a test build as the test sessions take them: a test file's
// bundle, and the chunks of code that several files' bundles share.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/session.h"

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

// The prefix of the name under which bundles import a chunk.
inline constexpr std::string_view kChunkPrefix = "qv-chunk:";

// Where the cache keeps the source map of an output: beside it, under this name.
std::string mapName(const std::string& output);

// An output as a program: from the cache, its code and the source map kept
// beside it; from a build, its text with the inline map taken off.
Program outputProgram(const std::map<std::string, std::string>& outputs, const std::string& path,
                      bool cached);

// The shared chunks among outputs (every module that is none of
// entryOutputs), by the name the entries import them by: the cached ones
// compiled, new ones as source text for compileChunks. None when one lies
// outside workingDir.
std::optional<std::vector<TestChunk>> chunksOf(const std::map<std::string, std::string>& outputs,
                                               const std::set<std::string>& entryOutputs,
                                               const std::string& workingDir, bool cached);

// Compiles the chunks still in source text, those that compile.
void compileChunks(std::vector<TestChunk>& chunks);

}  // namespace qv
