/*
 * Holds the in-memory disk to the behaviour of the real one. The same tree is built on both,
 * exercise() makes one fixed sequence of calls on each, and the answers are compared as text, one
 * by one. exercise() changes the tree as it goes, so its later calls rely on the earlier ones and
 * their order matters. A second test covers the fake's call log, injected failures and temporary
 * directories.
 */
#include "platform/fake_disk.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/scratch_dir.h"
#include "platform/disk.h"

namespace qv {
namespace {

// What a call answered, as text: the error's, or what the value shows.
std::string shown(const MaybeError& err) { return err ? err->text() : "ok"; }
// A lambda gives the compiler nothing to deduce T from through std::function, so callers that pass
// one name T explicitly, as in shown<std::string>(...).
template <class T>
std::string shown(const Result<T>& result, const std::function<std::string(const T&)>& show) {
  return result ? show(*result) : result.error().text();
}

// Sizes are shown for links and files only, since a real directory's size depends on the file
// system while the fake reports 0. For link-to-file this gives "file 10" when followed and "link
// 8", the length of "dir/file", when not.
std::string kindOf(const platform::PathStatus& status) {
  if (status.link) return "link " + std::to_string(status.size);
  if (status.directory) return "directory";
  return status.regular ? "file " + std::to_string(status.size) : "other";
}

std::vector<DirEntry> sorted(std::vector<DirEntry> entries) {
  // The system lists entries in no fixed order and the fake in the order of its map, so both are
  // sorted before comparing.
  std::sort(entries.begin(), entries.end(),
            [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return entries;
}

std::string listing(const std::vector<DirEntry>& entries) {
  std::string text;
  for (const DirEntry& entry : entries)
    text += entry.name + "=" + std::to_string(static_cast<int>(entry.kind)) + " ";
  return text;
}

// Everything below dir as text, read through the disk itself.
std::string tree(Disk& disk, const std::string& dir) {
  auto entries = disk.listDir(dir);
  // The error's text stands in for the subtree, so a failed listing shows up as a difference
  // between the disks.
  if (!entries) return entries.error().text();
  std::string text = listing(sorted(*entries)) + "\n";
  for (const DirEntry& entry : sorted(*entries)) {
    std::string path = joinPath(dir, entry.name);
    // Links are listed as other and never entered, so the link that points to itself cannot make
    // this recurse without end.
    if (entry.kind == EntryKind::directory) text += tree(disk, path);
    if (entry.kind == EntryKind::regular)
      text += entry.name + ": " + *disk.readRegularFile(path, SIZE_MAX) + "\n";
    if (entry.kind == EntryKind::other) text += entry.name + " -> " + disk.linkTarget(path) + "\n";
  }
  return text;
}

// The same calls, in the same order, on a tree of each disk under root.
std::vector<std::string> exercise(Disk& disk, const std::string& root) {
  auto at = [&](const std::string& relative) { return joinPath(root, relative); };
  std::vector<std::string> answers;
  for (const char* path :
       {"dir", "dir/file", "link-to-file", "link-to-dir", "link-to-dir/file", "dangling", "loop",
        "missing", "dir/file/x", "pipe", "dir/../dir/file"}) {
    for (Links links : {Links::follow, Links::noFollow})
      answers.push_back(shown<platform::PathStatus>(disk.status(at(path), links), kindOf));
  }
  auto same = [](const std::string& text) { return text; };
  // These answers contain root, so both disks must be exercised under the same path.
  for (const char* path : {"link-to-dir/file", "absolute-link", "dangling", "dir/file/x", "dir"})
    answers.push_back(shown<std::string>(disk.realPath(at(path)), same));
  for (const char* path : {"link-to-file", "absolute-link", "dir", "missing"})
    answers.push_back(disk.linkTarget(at(path)));
  for (const char* path : {"dir/file", "link-to-file", "dir", "pipe", "missing", "dangling"}) {
    // With a limit of 3 the fake returns one byte more, "0123" of the ten, which lets a caller
    // notice a file over the limit. SIZE_MAX asks for the whole file.
    answers.push_back(shown<std::string>(disk.readRegularFile(at(path), 3), same));
    answers.push_back(shown<std::string>(disk.readRegularFile(at(path), SIZE_MAX), same));
  }
  for (const char* path : {"dir", "link-to-dir", "dir/file", "missing"})
    answers.push_back(shown<std::vector<DirEntry>>(
        disk.listDir(at(path)), [](const auto& entries) { return listing(sorted(entries)); }));

  // The first call meets an existing directory and the second lacks a parent; the third makes the
  // empty directory that the renames below use.
  answers.push_back(shown(disk.makeDir(at("dir"), 0755)));
  answers.push_back(shown(disk.makeDir(at("missing/x"), 0755)));
  answers.push_back(shown(disk.makeDir(at("empty"), 0755)));
  answers.push_back(shown(disk.makeDirAll(at("dir/file/x"), 0755)));
  answers.push_back(shown(disk.makeDirAll(at("deep/er/est"), 0755)));
  // This rename and the next four are refused, each for its own reason: a link onto a directory, a
  // directory onto a link, a missing source, a target that is not empty, and a directory moved
  // into itself.
  answers.push_back(shown(disk.rename(at("link-to-file"), at("empty"))));
  answers.push_back(shown(disk.rename(at("dir"), at("dangling"))));
  answers.push_back(shown(disk.rename(at("missing"), at("x"))));
  answers.push_back(shown(disk.rename(at("deep"), at("dir"))));
  answers.push_back(shown(disk.rename(at("deep"), at("deep/er/inside"))));
  // A directory may replace an empty one. From here on dir is gone, and the links that led into it
  // dangle.
  answers.push_back(shown(disk.rename(at("dir"), at("empty"))));
  // Moves the link itself, not the file it named.
  answers.push_back(shown(disk.rename(at("link-to-file"), at("deep/er/file"))));
  // The temporary file's name is random on the system's disk.
  MaybeError unpublished = disk.publishFile(at("missing/x"), "data", ".p-");
  answers.push_back(unpublished ? std::to_string(unpublished->sysErrno()) : "ok");
  // empty now holds what was in dir, so this replaces an existing file.
  answers.push_back(shown(disk.publishFile(at("empty/file"), "published", ".p-")));
  // The target is the link moved here above; the fake puts a regular file in its place instead of
  // following it.
  answers.push_back(shown(disk.publishFile(at("deep/er/file"), "over a link", ".p-")));
  answers.push_back(shown(disk.removeAll(at("link-to-dir"))));
  answers.push_back(shown(disk.removeAll(at("missing"))));
  answers.push_back(shown(disk.removeAll(at("deep/er"))));
  // The final tree catches changes that a plain "ok" does not show.
  answers.push_back(tree(disk, root));
  return answers;
}

// The fake answers as the system's disk does: the same values and the same
// errors, word for word, for the same calls on the same tree.
TEST(FakeDisk, AnswersAsTheSystemDiskDoes) {
  TestScratchDir scratch("qv-fake-disk");
  // The fake builds its root from plain directories, so links in the scratch path are resolved
  // first; otherwise the real paths could differ.
  std::string root = *systemDisk().realPath(scratch.path());
  namespace fs = std::filesystem;
  scratch.write("dir/file", "0123456789");
  scratch.write("dir/other", "");
  fs::create_symlink("dir/file", root + "/link-to-file");
  fs::create_symlink("dir", root + "/link-to-dir");
  fs::create_symlink(root + "/dir", root + "/absolute-link");
  fs::create_symlink("nowhere", root + "/dangling");
  fs::create_symlink("loop", root + "/loop");
  ASSERT_EQ(::mkfifo((root + "/pipe").c_str(), 0644), 0);

  FakeDisk fake(root);
  // Entries are added in name order, so absolute-link is made before dir exists; the fake does not
  // check a link's target.
  fake.add(root, {{"dir/file", "0123456789"},
                  {"dir/other", ""},
                  {"link-to-file", "-> dir/file"},
                  {"link-to-dir", "-> dir"},
                  {"absolute-link", "-> " + root + "/dir"},
                  {"dangling", "-> nowhere"},
                  {"loop", "-> loop"}});
  // The text form of a tree has no notation for a pipe, so it is added separately, after its
  // parent exists.
  fake.makeSpecial(root + "/pipe");

  std::vector<std::string> expected = exercise(systemDisk(), root);
  std::vector<std::string> answers = exercise(fake, root);
  // Stops on a length mismatch, since the loop indexes both lists by the same i.
  ASSERT_EQ(answers.size(), expected.size());
  for (size_t i = 0; i < answers.size(); ++i) EXPECT_EQ(answers[i], expected[i]) << "call " << i;
}

TEST(FakeDisk, LogsCallsAndFailsThoseAskedFor) {
  FakeDisk disk("/srv");
  disk.write("/srv/a", "x");
  // Faults are matched against the logged line, where /srv/a is written relative to the root as
  // "a".
  disk.faults = {"read a"};
  EXPECT_EQ(disk.readRegularFile("/srv/a", 10).error().text(), "read a: Permission denied");
  disk.faults.clear();
  // A relative path resolves against the root and logs the same line, hence "read a" twice in the
  // log below.
  EXPECT_EQ(*disk.readRegularFile("a", 10), "x");
  auto temp = disk.makeTempDir("/srv", ".t-");
  ASSERT_TRUE(temp);
  EXPECT_EQ(disk.mode(*temp), 0700u);
  // The fake walks ".." itself, so the source is /srv/a, yet the log keeps the path as given, with
  // only the temporary directory's name replaced.
  EXPECT_EQ(disk.rename(*temp + "/../a", *temp + "/b"), std::nullopt);
  EXPECT_EQ(disk.snapshot("/srv"),
            (FakeDisk::Tree{{baseName(*temp) + "/", ""}, {baseName(*temp) + "/b", "x"}}));
  // The root itself is logged in full, because only paths below it are shortened; write, mode and
  // snapshot leave no line.
  EXPECT_EQ(disk.log, (std::vector<std::string>{"read a", "read a", "mkdtemp /srv/.t-",
                                                "rename <temp>/../a <temp>/b"}));
}

}  // namespace
}  // namespace qv
