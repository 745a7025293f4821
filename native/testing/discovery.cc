#include "testing/discovery.h"

#include <algorithm>
#include <array>

#include "base/path.h"

namespace qv {

namespace {

constexpr std::array<std::string_view, 8> kScriptExtensions = {".js",  ".ts",  ".mjs", ".cjs",
                                                               ".mts", ".cts", ".jsx", ".tsx"};

// Hidden, dependency and build output directories below the starting one.
bool isSkippedDirectory(std::string_view name) {
  return name.starts_with('.') || name == "node_modules" || name == "dist";
}

MaybeError walk(Disk& disk, const std::string& dir, std::vector<std::string>& found) {
  auto entries = disk.listDir(dir);
  if (!entries) return entries.error();
  std::sort(entries->begin(), entries->end(),
            [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  for (const DirEntry& entry : *entries) {
    std::string path = dir == "." ? entry.name : joinPath(dir, entry.name);
    if (entry.kind == EntryKind::directory) {
      if (isSkippedDirectory(entry.name)) continue;
      if (auto err = walk(disk, path, found)) return err;
    } else if (entry.kind == EntryKind::regular && isTestFileName(entry.name)) {
      found.push_back(std::move(path));
    }
  }
  return std::nullopt;
}

}  // namespace

bool isTestFileName(std::string_view name) {
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  std::string_view extension = name.substr(dot);
  if (std::find(kScriptExtensions.begin(), kScriptExtensions.end(), extension) ==
      kScriptExtensions.end()) {
    return false;
  }
  std::string_view stem = name.substr(0, dot);
  return stem.ends_with(".test") || stem.ends_with(".spec");
}

Result<std::vector<std::string>> discoverTests(Disk& disk) {
  std::vector<std::string> found;
  if (auto err = walk(disk, ".", found)) return *err;
  return found;
}

Result<std::vector<std::string>> discoverTests() { return discoverTests(systemDisk()); }

}  // namespace qv
