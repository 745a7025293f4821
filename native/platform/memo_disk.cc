/*
 * Puts a cache in front of another Disk. Questions go through recall(), which looks in the map for
 * that kind of answer and asks the disk on a miss; changes go through change(), which ends in
 * forget(). A generation counter, read at a miss and raised by forget(), decides whether an answer
 * may be stored.
 */
#include "platform/memo_disk.h"

namespace qv {

template <typename Key, typename Answer, typename Ask>
Answer MemoDisk::recall(std::map<Key, Answer>& answers, const Key& key, Ask ask) {
  uint64_t asked;
  {
    std::lock_guard lock(mutex_);
    auto found = answers.find(key);
    if (found != answers.end()) return found->second;
    // If this is 4 and a forget() makes it 5 while ask() runs, the answer still goes back to the
    // caller but stays out of the map.
    asked = generation_;
  }
  // Asked without the lock, so a slow disk does not hold up other threads' lookups; two threads
  // may then ask the same question.
  Answer answer = ask();
  std::lock_guard lock(mutex_);
  // An answer asked for before a change or a forget() is not kept past it.
  if (generation_ != asked) return answer;
  // Of two threads that asked at once, the first to answer stands.
  return answers.try_emplace(key, std::move(answer)).first->second;
}

template <typename Change>
auto MemoDisk::change(Change changeDisk) {
  // The disk changes first: forgetting before it would let an answer read in between be kept as
  // current. A failed change forgets as well.
  auto outcome = changeDisk();
  forget();
  return outcome;
}

void MemoDisk::forget() {
  std::lock_guard lock(mutex_);
  generation_++;
  statuses_.clear();
  realPaths_.clear();
  linkTargets_.clear();
  files_.clear();
  listings_.clear();
}

Result<platform::PathStatus> MemoDisk::status(const std::string& path, Links links) {
  return recall(statuses_, {path, links}, [&] { return disk_.status(path, links); });
}

Result<std::string> MemoDisk::realPath(const std::string& path) {
  return recall(realPaths_, path, [&] { return disk_.realPath(path); });
}

std::string MemoDisk::linkTarget(const std::string& path) {
  return recall(linkTargets_, path, [&] { return disk_.linkTarget(path); });
}

Result<std::string> MemoDisk::readRegularFile(const std::string& path, size_t limit) {
  return recall(files_, {path, limit}, [&] { return disk_.readRegularFile(path, limit); });
}

Result<std::vector<DirEntry>> MemoDisk::listDir(const std::string& dir) {
  return recall(listings_, dir, [&] { return disk_.listDir(dir); });
}

MaybeError MemoDisk::publishFile(const std::string& target, std::string_view data,
                                 std::string_view prefix) {
  return change([&] { return disk_.publishFile(target, data, prefix); });
}

MaybeError MemoDisk::makeDir(const std::string& path, unsigned mode) {
  return change([&] { return disk_.makeDir(path, mode); });
}

MaybeError MemoDisk::makeDirAll(const std::string& path, unsigned mode) {
  return change([&] { return disk_.makeDirAll(path, mode); });
}

Result<std::string> MemoDisk::makeTempDir(const std::string& dir, std::string_view prefix) {
  return change([&] { return disk_.makeTempDir(dir, prefix); });
}

MaybeError MemoDisk::rename(const std::string& from, const std::string& to) {
  return change([&] { return disk_.rename(from, to); });
}

MaybeError MemoDisk::removeAll(const std::string& path) {
  return change([&] { return disk_.removeAll(path); });
}

}  // namespace qv
