/*
 * Turns a build's outputs, a map from path to contents, into the chunks that sessions import.
 * chunksOf picks and names them, reading each through outputProgram, and compileChunks then
 * replaces source text with bytecode where it can.
 */
#include "testing/test_chunks.h"

#include "engine/module_compiler.h"
#include "program/program.h"

namespace qv {

std::string mapName(const std::string& output) { return output + ".map"; }

Program outputProgram(const std::map<std::string, std::string>& outputs, const std::string& path,
                      bool cached) {
  const std::string& contents = outputs.at(path);
  if (!cached) return bundlerProgram(contents);
  auto map = outputs.find(mapName(path));
  return {contents, map == outputs.end() ? "" : map->second};
}

std::optional<std::vector<TestChunk>> chunksOf(const std::map<std::string, std::string>& outputs,
                                               const std::set<std::string>& entryOutputs,
                                               const std::string& workingDir, bool cached) {
  std::vector<TestChunk> chunks;
  for (const auto& [path, unused] : outputs) {
    // The suffix test also passes over source maps, whose names end in ".js.map".
    if (!path.ends_with(".js") || entryOutputs.count(path)) continue;
    if (!path.starts_with(workingDir + "/")) return std::nullopt;
    Program program = outputProgram(outputs, path, cached);
    // The slash stays in the name: with workingDir "/w", "/w/a.js" becomes "qv-chunk:/a.js".
    chunks.push_back({std::string(kChunkPrefix) + path.substr(workingDir.size()), path,
                      std::move(program.text), cached, std::move(program.sourceMap)});
  }
  return chunks;
}

void compileChunks(std::vector<TestChunk>& chunks) {
  std::optional<ModuleCompiler> compiler;
  for (TestChunk& chunk : chunks) {
    if (chunk.compiled) continue;
    // Made at the first chunk that needs it, so a fully cached list creates no compiler.
    if (!compiler) compiler.emplace();
    std::optional<std::string> bytecode = compiler->compile(chunk.name, chunk.code);
    // A chunk that fails keeps its text and stays marked as not compiled.
    if (!bytecode) continue;
    chunk.code = std::move(*bytecode);
    chunk.compiled = true;
  }
}

}  // namespace qv
