// Test support: the system's disk with every call logged as one line
// ("rename staging/x inst/x": paths relative to the root given to reset, the
// directory that makeTempDir made written as "<temp>"), and the calls whose
// line is among `faults` failing with EACCES.
#pragma once

#include <cerrno>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/disk.h"

namespace qv {

class FaultyDisk final : public Disk {
 public:
  // Starts afresh for a test under root.
  void reset(const std::string& root) {
    root_ = root + "/";
    faults.clear();
    log.clear();
    tempDir.clear();
    dirModes.clear();
  }

  std::set<std::string> faults;
  std::vector<std::string> log;
  std::string tempDir;                       // the real path of the directory makeTempDir made
  std::map<std::string, unsigned> dirModes;  // the mode asked for, by directory

  Result<std::vector<DirEntry>> listDir(const std::string& dir) override {
    std::string line = "list " + show(dir);
    log.push_back(line);
    if (faults.count(line)) return injected(line);
    return real_.listDir(dir);
  }
  MaybeError stat(const std::string& path) override {
    return call("stat " + show(path), [&] { return real_.stat(path); });
  }
  MaybeError lstat(const std::string& path) override {
    return call("lstat " + show(path), [&] { return real_.lstat(path); });
  }
  MaybeError makeDir(const std::string& path, unsigned mode) override {
    dirModes[show(path)] = mode;
    return call("mkdir " + show(path), [&] { return real_.makeDir(path, mode); });
  }
  MaybeError makeDirAll(const std::string& path, unsigned mode) override {
    dirModes[show(path)] = mode;
    return call("mkdirall " + show(path), [&] { return real_.makeDirAll(path, mode); });
  }
  Result<std::string> makeTempDir(const std::string& dir, std::string_view prefix) override {
    std::string line = "mkdtemp " + show(dir) + "/" + std::string(prefix);
    log.push_back(line);
    if (faults.count(line)) return injected(line);
    Result<std::string> made = real_.makeTempDir(dir, prefix);
    if (made) tempDir = *made;
    return made;
  }
  MaybeError rename(const std::string& from, const std::string& to) override {
    return call("rename " + show(from) + " " + show(to), [&] { return real_.rename(from, to); });
  }
  MaybeError removeAll(const std::string& path) override {
    return call("removeall " + show(path), [&] { return real_.removeAll(path); });
  }

  static Error injected(const std::string& line) {
    return Error(line + ": Permission denied", EACCES);
  }

 private:
  std::string show(std::string path) const {
    if (!tempDir.empty() && path.starts_with(tempDir)) path.replace(0, tempDir.size(), "<temp>");
    if (!root_.empty() && path.starts_with(root_)) path.erase(0, root_.size());
    return path;
  }

  template <class Op>
  MaybeError call(const std::string& line, Op op) {
    log.push_back(line);
    if (faults.count(line)) return injected(line);
    return op();
  }

  std::string root_;
  Disk& real_ = systemDisk();
};

}  // namespace qv
