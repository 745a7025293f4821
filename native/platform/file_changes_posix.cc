#include "platform/file_changes.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <optional>

#include "base/file.h"
#include "base/path.h"

namespace qv::platform {

namespace {

// A file written and closed, or renamed into place.
constexpr uint32_t kSaveEvents = IN_CLOSE_WRITE | IN_MOVED_TO;

// A burst of saves ends when no other follows within kQuiet, and is cut
// off kLongest after its first save.
constexpr std::chrono::nanoseconds kQuiet = std::chrono::milliseconds(1);
constexpr std::chrono::nanoseconds kLongest = std::chrono::milliseconds(20);

}  // namespace

Result<std::unique_ptr<FileChangeNotification>> FileChangeNotification::start(Callback onSave) {
  int notifyFd = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (notifyFd < 0) return systemError("inotify_init", errno);
  int stopFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (stopFd < 0) {
    int err = errno;
    ::close(notifyFd);
    return systemError("eventfd", err);
  }
  return std::unique_ptr<FileChangeNotification>(
      new FileChangeNotification(std::move(onSave), notifyFd, stopFd));
}

FileChangeNotification::FileChangeNotification(Callback onSave, int notifyFd, int stopFd)
    : onSave_(std::move(onSave)), notifyFd_(notifyFd), stopFd_(stopFd) {
  thread_ = std::thread([this] { notifyLoop(); });
}

FileChangeNotification::~FileChangeNotification() {
  stop();
  ::close(notifyFd_);  // removes every watch
  ::close(stopFd_);
}

void FileChangeNotification::watchFiles(const std::vector<std::string>& paths) {
  std::map<std::string, Directory> wanted;
  for (const std::string& path : paths) wanted[parentDir(path)].names.insert(baseName(path));
  std::lock_guard lock(mutex_);
  std::set<int> kept;
  for (auto it = wanted.begin(); it != wanted.end();) {
    // A directory watched already gets its watch back, with the same mask.
    it->second.watch = ::inotify_add_watch(notifyFd_, it->first.c_str(), kSaveEvents | IN_ONLYDIR);
    if (it->second.watch < 0) {
      it = wanted.erase(it);  // the context's own polling still sees its files
      continue;
    }
    kept.insert(it->second.watch);
    ++it;
  }
  // Two paths of one directory (through a link) share its watch.
  for (const auto& [path, directory] : directories_) {
    if (!kept.count(directory.watch)) ::inotify_rm_watch(notifyFd_, directory.watch);
  }
  directories_ = std::move(wanted);
}

void FileChangeNotification::stop() {
  if (!thread_.joinable()) return;
  uint64_t one = 1;
  [[maybe_unused]] ssize_t written = ::write(stopFd_, &one, sizeof one);
  thread_.join();
}

FileChangeNotification::Wake FileChangeNotification::wait(
    std::optional<std::chrono::nanoseconds> limit) {
  pollfd fds[2] = {{notifyFd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
  timespec timeout{};
  if (limit) {
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(*limit);
    timeout = {static_cast<time_t>(seconds.count()), static_cast<long>((*limit - seconds).count())};
  }
  int ready = 0;
  while ((ready = ::ppoll(fds, 2, limit ? &timeout : nullptr, nullptr)) < 0) {
    if (errno != EINTR) return Wake::kStop;
  }
  if (fds[1].revents) return Wake::kStop;
  return ready > 0 ? Wake::kEvents : Wake::kTimeout;
}

void FileChangeNotification::readEvents(std::set<std::string>& saved) {
  alignas(inotify_event) char buffer[16384];
  ssize_t n = 0;
  while ((n = ::read(notifyFd_, buffer, sizeof buffer)) > 0) {
    std::lock_guard lock(mutex_);
    for (ssize_t offset = 0; offset < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
      offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      // A lost event (IN_Q_OVERFLOW) is left to the callers' slower means.
      if (event->mask & IN_IGNORED) {  // the directory is gone
        std::erase_if(directories_,
                      [&](const auto& entry) { return entry.second.watch == event->wd; });
      }
      if (!(event->mask & kSaveEvents) || event->len == 0) continue;
      for (const auto& [path, directory] : directories_) {
        if (directory.watch == event->wd && directory.names.count(event->name))
          saved.insert(joinPath(path, event->name));
      }
    }
  }
}

void FileChangeNotification::notifyLoop() {
  using Clock = std::chrono::steady_clock;
  for (;;) {
    std::set<std::string> saved;
    if (wait(std::nullopt) == Wake::kStop) return;
    readEvents(saved);
    if (saved.empty()) continue;
    // The burst goes on while events keep coming.
    for (auto cutOff = Clock::now() + kLongest;;) {
      auto left = std::min<std::chrono::nanoseconds>(kQuiet, cutOff - Clock::now());
      if (left.count() <= 0) break;
      Wake wake = wait(left);
      if (wake == Wake::kStop) return;
      if (wake == Wake::kTimeout) break;
      readEvents(saved);
    }
    onSave_(std::vector<std::string>(saved.begin(), saved.end()));
  }
}

}  // namespace qv::platform
