// The project manifest "qv.json": the nearest one, decoded and validated.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "base/error.h"

namespace qv {

struct Dependency {
  std::string url;
  std::string sha256;
};

struct Project {
  std::map<std::string, Dependency> dependencies;
};

// The nearest manifest: the directory that holds it and its decoded record.
struct FoundProject {
  std::string directory;
  Project project;
};

// Searches startDir (absolute) and its ancestors for "qv.json". Returns
// nothing when no manifest exists, the project when one is found and valid,
// or the error that the read, decoding or validation gave.
Result<std::optional<FoundProject>> findConfig(const std::string& startDir);

// findConfig for many start directories, each searched once.
class ConfigFinder {
 public:
  const Result<std::optional<FoundProject>>& find(const std::string& startDir);

 private:
  std::map<std::string, Result<std::optional<FoundProject>>> found_;
};

// The manifest's name and digest patterns, matched whole in linear time.
bool isValidModuleName(const std::string& name);
bool isValidDigest(const std::string& digest);

}  // namespace qv
