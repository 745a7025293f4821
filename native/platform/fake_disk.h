// Test support: a file system held in memory behind the Disk interface, the
// one fake for every test of code that reaches the disk through it.
//
// Paths are absolute or relative to the root given to the constructor, which
// exists from the start. Symbolic links lead where the system's would. Every
// call through Disk but nowNs is logged as one line ("rename staging/x inst/x": paths
// below the root relative to it, the directory makeTempDir made written as
// "<temp>"), and a call whose line is among `faults` fails with EACCES. The
// clock moves only when the tree changes (a millisecond per change, stamped on
// what changed and on the directory holding it) or when a test advances it.
#pragma once

#include <cerrno>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/file.h"
#include "base/path.h"
#include "platform/disk.h"

namespace qv {

class FakeDisk final : public Disk {
 public:
  // A tree as text, by path relative to its directory: "name/" for a
  // directory, "-> target" for a symbolic link, the contents for a file.
  using Tree = std::map<std::string, std::string>;

  explicit FakeDisk(const std::string& root = "/fake") : root_(cleanPath(root)) {
    nodes_["/"] = newNode(Kind::directory, "", 0755);
    makeDirs(root_);
  }

  std::set<std::string> faults;
  std::vector<std::string> log;
  std::string tempDir;                       // the directory makeTempDir made last
  std::map<std::string, unsigned> dirModes;  // the mode asked for, by directory as logged

  const std::string& root() const { return root_; }

  // --- Setting up and inspecting a test's tree (neither logged nor faulted) ---

  // Writes a file in place (a new one with its missing parents).
  void write(const std::string& path, std::string_view text) {
    makeDirs(parentDir(absolute(path)));
    std::string file = physical(path, true);
    auto found = nodes_.find(file);
    if (found != nodes_.end() && found->second.kind == Kind::file) {
      found->second.data = text;
      changed(file, false);
      return;
    }
    removeTree(file);
    put(file, newNode(Kind::file, std::string(text), 0644));
  }
  void makeDirs(const std::string& path) {
    std::string at = absolute(path);
    if (at == "/" || exists(at)) return;
    makeDirs(parentDir(at));
    put(physical(at, false), newNode(Kind::directory, "", 0755));
  }
  void makeLink(const std::string& path, const std::string& target) {
    makeDirs(parentDir(absolute(path)));
    put(physical(path, false), newNode(Kind::link, target, 0777));
  }
  // Something that is neither a file, a directory nor a link (a named pipe).
  void makeSpecial(const std::string& path) {
    put(physical(path, false), newNode(Kind::special, "", 0644));
  }
  void remove(const std::string& path) { removeTree(physical(path, false)); }
  void advance(int64_t ns) { now_ += ns; }

  bool exists(const std::string& path) const { return locate(path, false).node != nullptr; }
  unsigned mode(const std::string& path) const {
    const Node* node = locate(path, true).node;
    return node ? node->mode : 0;
  }

  void add(const std::string& dir, const Tree& tree) {
    for (const auto& [name, value] : tree) {
      std::string path = joinPath(dir, name);
      if (name.ends_with('/')) {
        makeDirs(path);
      } else if (value.starts_with("-> ")) {
        makeLink(path, value.substr(3));
      } else {
        write(path, value);
      }
    }
  }
  Tree snapshot(const std::string& dir) const {
    std::string base = physical(dir, true) + "/";
    Tree tree;
    for (auto it = nodes_.lower_bound(base); it != nodes_.end() && it->first.starts_with(base);
         ++it) {
      std::string name = it->first.substr(base.size());
      const Node& node = it->second;
      if (node.kind == Kind::directory) {
        tree[name + "/"] = "";
      } else {
        tree[name] = node.kind == Kind::link ? "-> " + node.data : node.data;
      }
    }
    return tree;
  }

  // --- Disk ---

  Result<platform::PathStatus> status(const std::string& path, Links links) override {
    bool follow = links == Links::follow;
    if (auto err = called((follow ? "stat " : "lstat ") + show(path))) return *err;
    Located at = existing(path, follow);
    if (at.sysErrno) return systemError(follow ? "stat" : "lstat", path, at.sysErrno);
    const Node& node = *at.node;
    return platform::PathStatus{true,
                                node.kind == Kind::directory,
                                node.kind == Kind::file,
                                node.kind == Kind::link,
                                node.changedNs,
                                node.modifiedNs,
                                node.data.size(),
                                1,
                                node.inode};
  }
  Result<std::string> realPath(const std::string& path) override {
    if (auto err = called("realpath " + show(path))) return *err;
    Located at = existing(path, true);
    if (at.sysErrno) return systemError("realpath", path, at.sysErrno);
    return at.path;
  }
  std::string linkTarget(const std::string& path) override {
    if (called("readlink " + show(path))) return {};
    Located at = existing(path, false);
    return !at.sysErrno && at.node->kind == Kind::link ? at.node->data : std::string();
  }
  int64_t nowNs() override { return now_; }

  Result<std::string> readRegularFile(const std::string& path, size_t limit) override {
    if (auto err = called("read " + show(path))) return *err;
    Located at = existing(path, true);
    if (at.sysErrno) return systemError("stat", path, at.sysErrno);
    if (at.node->kind != Kind::file) return Error("open " + path + ": not a regular file");
    return at.node->data.substr(0, limit == SIZE_MAX ? limit : limit + 1);
  }
  Result<std::vector<DirEntry>> listDir(const std::string& dir) override {
    if (auto err = called("list " + show(dir))) return *err;
    Located at = existing(dir, true);
    if (!at.sysErrno && at.node->kind != Kind::directory) at.sysErrno = ENOTDIR;
    if (at.sysErrno) return systemError("open", dir, at.sysErrno);
    std::vector<DirEntry> entries;
    for (const std::string& child : children(at.path)) {
      Kind kind = nodes_.at(child).kind;
      entries.push_back({baseName(child), kind == Kind::file        ? EntryKind::regular
                                          : kind == Kind::directory ? EntryKind::directory
                                                                    : EntryKind::other});
    }
    return entries;
  }

  MaybeError publishFile(const std::string& target, std::string_view data,
                         std::string_view prefix) override {
    if (auto err = called("publish " + show(target))) return err;
    std::string temp = joinPath(parentDir(target), std::string(prefix) + "1");
    Located dir = existing(parentDir(absolute(target)), true);
    if (!dir.sysErrno && dir.node->kind != Kind::directory) dir.sysErrno = ENOTDIR;
    if (dir.sysErrno) return systemError("open", temp, dir.sysErrno);
    Located at = locate(target, false);
    if (at.node && at.node->kind == Kind::directory)
      return systemError("rename", temp + " " + target, EISDIR);
    removeTree(at.path);
    put(at.path, newNode(Kind::file, std::string(data), 0644));
    return std::nullopt;
  }
  MaybeError makeDir(const std::string& path, unsigned mode) override {
    dirModes[show(path)] = mode;
    if (auto err = called("mkdir " + show(path))) return err;
    Located at = locate(path, false);
    if (at.node) at.sysErrno = EEXIST;
    if (at.sysErrno) return systemError("mkdir", path, at.sysErrno);
    put(at.path, newNode(Kind::directory, "", mode));
    return std::nullopt;
  }
  MaybeError makeDirAll(const std::string& path, unsigned mode) override {
    dirModes[show(path)] = mode;
    if (auto err = called("mkdirall " + show(path))) return err;
    return makeMissingDirs(absolute(path), mode);
  }
  Result<std::string> makeTempDir(const std::string& dir, std::string_view prefix) override {
    if (auto err = called("mkdtemp " + show(dir) + "/" + std::string(prefix))) return *err;
    std::string pattern = joinPath(dir, std::string(prefix) + "XXXXXX");
    Located at = existing(dir, true);
    if (!at.sysErrno && at.node->kind != Kind::directory) at.sysErrno = ENOTDIR;
    if (at.sysErrno) return systemError("mkdir", pattern, at.sysErrno);
    std::string made = joinPath(dir, std::string(prefix) + std::to_string(100000 + ++inodes_));
    put(joinPath(at.path, baseName(made)), newNode(Kind::directory, "", 0700));
    tempDir = made;
    return made;
  }
  MaybeError rename(const std::string& from, const std::string& to) override {
    if (auto err = called("rename " + show(from) + " " + show(to))) return err;
    Located source = existing(from, false);
    Located target = locate(to, false);
    int sysErrno = source.sysErrno ? source.sysErrno : target.sysErrno;
    if (!sysErrno && target.node) sysErrno = replacementErrno(*source.node, target);
    if (!sysErrno && target.path.starts_with(source.path + "/")) sysErrno = EINVAL;
    if (sysErrno) return systemError("rename", from + " " + to, sysErrno);
    if (source.path == target.path) return std::nullopt;
    removeTree(target.path);
    std::vector<std::pair<std::string, Node>> moved;
    for (const std::string& path : tree(source.path)) {
      moved.emplace_back(target.path + path.substr(source.path.size()), std::move(nodes_[path]));
      nodes_.erase(path);
    }
    for (auto& [path, node] : moved) nodes_[path] = std::move(node);
    changed(source.path);
    changed(target.path);
    return std::nullopt;
  }
  MaybeError removeAll(const std::string& path) override {
    if (auto err = called("removeall " + show(path))) return err;
    Located at = locate(path, false);
    if (at.node) removeTree(at.path);
    return std::nullopt;
  }

 private:
  enum class Kind { file, directory, link, special };
  struct Node {
    Kind kind;
    std::string data;  // a file's contents or a link's target
    unsigned mode;
    uint64_t inode;
    int64_t changedNs = 0;
    int64_t modifiedNs = 0;
  };
  // Where a path leads: the path of its last entry with every link before it
  // resolved (and that entry's too, when asked), and the entry when it
  // exists; or the errno of a directory on the way that is missing (ENOENT)
  // or no directory (ENOTDIR), or of a loop of links (ELOOP).
  struct Located {
    std::string path;
    const Node* node = nullptr;
    int sysErrno = 0;
  };

  static constexpr int64_t kTickNs = 1'000'000;
  static constexpr int kMaxLinks = 40;

  std::string absolute(const std::string& path) const { return resolvePath(root_, path); }

  Located locate(const std::string& path, bool followLast) const {
    std::vector<std::string> pending;  // the names still to walk, the next one last
    auto push = [&](const std::string& names) {
      size_t end = names.size();
      while (end > 0) {
        size_t slash = names.rfind('/', end - 1);
        size_t start = slash == std::string::npos ? 0 : slash + 1;
        if (end > start) pending.push_back(names.substr(start, end - start));
        if (slash == std::string::npos) break;
        end = slash;
      }
    };
    push(path.starts_with('/') ? path : joinPath(root_, path));
    std::string at = "/";
    int links = 0;
    while (!pending.empty()) {
      std::string name = std::move(pending.back());
      pending.pop_back();
      if (name == ".") continue;
      if (name == "..") {
        at = parentDir(at);
        continue;
      }
      std::string next = joinPath(at, name);
      auto found = nodes_.find(next);
      bool last = pending.empty();
      if (found == nodes_.end()) return {next, nullptr, last ? 0 : ENOENT};
      Kind kind = found->second.kind;
      if (kind == Kind::link && (!last || followLast)) {
        if (++links > kMaxLinks) return {next, nullptr, ELOOP};
        const std::string& target = found->second.data;
        if (target.starts_with('/')) at = "/";
        push(target);
        continue;
      }
      if (!last && kind != Kind::directory) return {next, nullptr, ENOTDIR};
      at = std::move(next);
    }
    return {at, &nodes_.at(at), 0};
  }

  // The same, with ENOENT when the entry itself is missing.
  Located existing(const std::string& path, bool followLast) const {
    Located at = locate(path, followLast);
    if (!at.sysErrno && !at.node) at.sysErrno = ENOENT;
    return at;
  }

  // The path where path's entry is or would be; the test's own set-up needs
  // every directory on the way to exist.
  std::string physical(const std::string& path, bool followLast) const {
    return locate(path, followLast).path;
  }

  // The paths of the entry at path and of everything below it.
  std::vector<std::string> tree(const std::string& path) const {
    std::vector<std::string> found;
    if (!nodes_.count(path)) return found;
    found.push_back(path);
    std::string prefix = path == "/" ? path : path + "/";
    for (auto it = nodes_.lower_bound(prefix); it != nodes_.end() && it->first.starts_with(prefix);
         ++it)
      found.push_back(it->first);
    return found;
  }
  std::vector<std::string> children(const std::string& dir) const {
    std::vector<std::string> found;
    for (const std::string& path : tree(dir)) {
      if (path != dir && parentDir(path) == dir) found.push_back(path);
    }
    return found;
  }

  // Why from cannot replace the existing target, or 0 when it can.
  int replacementErrno(const Node& from, const Located& target) const {
    bool toDirectory = target.node->kind == Kind::directory;
    if (from.kind == Kind::directory && !toDirectory) return ENOTDIR;
    if (from.kind != Kind::directory && toDirectory) return EISDIR;
    if (toDirectory && !children(target.path).empty()) return ENOTEMPTY;
    return 0;
  }

  MaybeError makeMissingDirs(const std::string& path, unsigned mode) {
    Located at = locate(path, true);
    if (at.node) {
      if (at.node->kind == Kind::directory) return std::nullopt;
      return systemError("mkdir", path, ENOTDIR);
    }
    if (path != "/") {
      if (auto err = makeMissingDirs(parentDir(path), mode)) return err;
      at = locate(path, true);
    }
    if (at.sysErrno) return systemError("mkdir", path, at.sysErrno);
    put(at.path, newNode(Kind::directory, "", mode));
    return std::nullopt;
  }

  Node newNode(Kind kind, std::string data, unsigned mode) {
    return {kind, std::move(data), mode, ++inodes_};
  }
  void put(const std::string& path, Node node) {
    nodes_[path] = std::move(node);
    changed(path);
  }
  void removeTree(const std::string& path) {
    std::vector<std::string> removed = tree(path);
    if (removed.empty()) return;
    for (const std::string& at : removed) nodes_.erase(at);
    changed(path);
  }
  // Stamps the entry at path, when there is one, and the directory holding
  // it when its entries changed, then moves the clock on.
  void changed(const std::string& path, bool entries = true) {
    for (const std::string& at : {path, entries ? parentDir(path) : path}) {
      auto found = nodes_.find(at);
      if (found != nodes_.end()) found->second.changedNs = found->second.modifiedNs = now_;
    }
    now_ += kTickNs;
  }

  // Logs a call; the injected failure when its line is among the faults.
  MaybeError called(const std::string& line) {
    log.push_back(line);
    if (faults.count(line)) return Error(line + ": Permission denied", EACCES);
    return std::nullopt;
  }
  std::string show(std::string path) const {
    if (!tempDir.empty() && path.starts_with(tempDir)) path.replace(0, tempDir.size(), "<temp>");
    if (path.starts_with(root_ + "/")) path.erase(0, root_.size() + 1);
    return path;
  }

  std::string root_;
  std::map<std::string, Node> nodes_;  // by path, every link on the way resolved
  uint64_t inodes_ = 0;
  int64_t now_ = int64_t{1'700'000'000} * 1'000'000'000;
};

}  // namespace qv
