// A Disk that answers each question about the file system once: the first
// answer to a status, a path's resolution, a link's target, a file's contents
// or a directory's entries stands until forget() is called or anything is
// changed through it. Many observers that look at the same paths in one pass
// (the fingerprints of many builds) then share one look at each, exactly as
// if they had all looked at the moment of the first. Safe to share between
// threads.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/disk.h"

namespace qv {

class MemoDisk final : public Disk {
 public:
  explicit MemoDisk(Disk& disk) : disk_(disk) {}

  // Drops every answer: later questions look again.
  void forget();

  Result<platform::PathStatus> status(const std::string& path, Links links) override;
  Result<std::string> realPath(const std::string& path) override;
  std::string linkTarget(const std::string& path) override;
  int64_t nowNs() override { return disk_.nowNs(); }
  Result<std::string> readRegularFile(const std::string& path, size_t limit) override;
  Result<std::vector<DirEntry>> listDir(const std::string& dir) override;

  // Changes pass through, and drop every answer.
  MaybeError publishFile(const std::string& target, std::string_view data,
                         std::string_view prefix) override;
  MaybeError makeDir(const std::string& path, unsigned mode) override;
  MaybeError makeDirAll(const std::string& path, unsigned mode) override;
  Result<std::string> makeTempDir(const std::string& dir, std::string_view prefix) override;
  MaybeError rename(const std::string& from, const std::string& to) override;
  MaybeError removeAll(const std::string& path) override;

 private:
  // The answer under key in answers, asked of the disk by ask when there is none.
  template <typename Key, typename Answer, typename Ask>
  Answer recall(std::map<Key, Answer>& answers, const Key& key, Ask ask);
  template <typename Change>
  auto change(Change changeDisk);

  Disk& disk_;
  std::mutex mutex_;         // guards the answers, not the disk: the disk is asked outside it
  uint64_t generation_ = 0;  // of the answers: one more at every forget()
  std::map<std::pair<std::string, Links>, Result<platform::PathStatus>> statuses_;
  std::map<std::string, Result<std::string>> realPaths_;
  std::map<std::string, std::string> linkTargets_;
  std::map<std::pair<std::string, size_t>, Result<std::string>> files_;
  std::map<std::string, Result<std::vector<DirEntry>>> listings_;
};

}  // namespace qv
