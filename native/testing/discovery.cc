#include "testing/discovery.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "base/file.h"
#include "base/path.h"

namespace qv {

namespace {

namespace fs = std::filesystem;

constexpr std::array<std::string_view, 8> kScriptExtensions = {".js",  ".ts",  ".mjs", ".cjs",
                                                               ".mts", ".cts", ".jsx", ".tsx"};

// Hidden, dependency and build output directories below the starting one.
bool isSkippedDirectory(std::string_view name) {
  return name.starts_with('.') || name == "node_modules" || name == "dist";
}

class DiskLister final : public DirectoryLister {
 public:
  Result<std::vector<DirEntry>> list(const std::string& dir) const override {
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec) return systemError("open", dir, ec.value());
    std::vector<DirEntry> entries;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      std::string name = it->path().filename().string();
      std::error_code statError;
      fs::file_type type = it->symlink_status(statError).type();
      if (statError) {
        // An entry removed since the directory was read is simply gone.
        if (statError.value() == ENOENT) continue;
        return systemError("lstat", joinPath(dir, name), statError.value());
      }
      EntryKind kind = type == fs::file_type::regular     ? EntryKind::regular
                       : type == fs::file_type::directory ? EntryKind::directory
                                                          : EntryKind::other;
      entries.push_back({std::move(name), kind});
    }
    if (ec) return systemError("read", dir, ec.value());
    return entries;
  }
};

MaybeError walk(const DirectoryLister& lister, const std::string& dir,
                std::vector<std::string>& found) {
  auto entries = lister.list(dir);
  if (!entries) return entries.error();
  std::sort(entries->begin(), entries->end(),
            [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  for (const DirEntry& entry : *entries) {
    std::string path = dir == "." ? entry.name : joinPath(dir, entry.name);
    if (entry.kind == EntryKind::directory) {
      if (isSkippedDirectory(entry.name)) continue;
      if (auto err = walk(lister, path, found)) return err;
    } else if (entry.kind == EntryKind::regular && isTestFileName(entry.name)) {
      found.push_back(std::move(path));
    }
  }
  return std::nullopt;
}

}  // namespace

const DirectoryLister& diskLister() {
  static const DiskLister lister;
  return lister;
}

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

Result<std::vector<std::string>> discoverTests(const DirectoryLister& lister) {
  std::vector<std::string> found;
  if (auto err = walk(lister, ".", found)) return *err;
  return found;
}

Result<std::vector<std::string>> discoverTests() { return discoverTests(diskLister()); }

}  // namespace qv
