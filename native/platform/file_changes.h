// Notice of saves to a set of files, as soon as the kernel reports them.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/error.h"

namespace qv::platform {

// Calls onSave, on a thread of its own, with the watched files that were
// saved: written and closed, or replaced by a file renamed over them (as
// editors save). The files' directories are what is watched, so a replaced
// file is still followed. Saves that follow each other closely (a burst, as
// when several files are saved at once) come in one call; calls come one at a
// time, and saves made during a call come in the next one.
class FileChangeNotification {
 public:
  using Callback = std::function<void(const std::vector<std::string>& saved)>;
  static Result<std::unique_ptr<FileChangeNotification>> start(Callback onSave);
  FileChangeNotification(const FileChangeNotification&) = delete;
  FileChangeNotification& operator=(const FileChangeNotification&) = delete;
  ~FileChangeNotification();

  // Replaces the set of watched files (absolute, cleaned paths); from any
  // thread. A directory that cannot be watched is left out.
  void watchFiles(const std::vector<std::string>& paths);
  // Ends the thread once a running call has returned; later calls do nothing.
  // Not to be called from onSave.
  void stop();

 private:
  struct Directory {
    int watch;
    std::set<std::string> names;
  };

  enum class Wake { kEvents, kTimeout, kStop };

  FileChangeNotification(Callback onSave, int notifyFd, int stopFd);
  void notifyLoop();
  // Waits for events, at most limit; kStop once stop() was called.
  Wake wait(std::optional<std::chrono::nanoseconds> limit);
  // Reads the pending events and adds the watched files they name to saved.
  void readEvents(std::set<std::string>& saved);

  Callback onSave_;
  int notifyFd_;
  int stopFd_;
  std::mutex mutex_;                              // guards directories_
  std::map<std::string, Directory> directories_;  // by path
  std::thread thread_;
};

}  // namespace qv::platform
