/*
 * Wraps one non-blocking inotify descriptor, which the object owns from open() until its
 * destructor closes it. add() and remove() change what it watches, and read() drains the queued
 * kernel records into events.
 */
#include "platform/path_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/file.h"

namespace qv::platform {

namespace {

// What a watch asks for: Node's set on this system.
constexpr uint32_t kMask = IN_ATTRIB | IN_CREATE | IN_MODIFY | IN_DELETE | IN_DELETE_SELF |
                           IN_MOVE_SELF | IN_MOVED_FROM | IN_MOVED_TO;

}  // namespace

Result<std::unique_ptr<PathWatch>> PathWatch::open() {
  int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) return systemError("inotify_init", errno);
  return std::unique_ptr<PathWatch>(new PathWatch(fd));
}

PathWatch::~PathWatch() { ::close(fd_); }

Result<int> PathWatch::add(const std::string& path) {
  int watch = ::inotify_add_watch(fd_, path.c_str(), kMask);
  if (watch < 0) return systemError("watch", path, errno);
  return watch;
}

void PathWatch::remove(int watch) { ::inotify_rm_watch(fd_, watch); }

std::vector<PathWatch::Event> PathWatch::read() {
  std::vector<Event> events;
  alignas(inotify_event) char buffer[16384];
  for (;;) {
    ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // An empty queue gives EAGAIN here, which ends the drain.
    if (n <= 0) return events;
    for (ssize_t at = 0; at < n;) {
      inotify_event event;
      std::memcpy(&event, buffer + at, sizeof event);
      const char* name = buffer + at + sizeof event;
      // len counts the name with its padding of null bytes, so this lands on the next record.
      at += static_cast<ssize_t>(sizeof event + event.len);
      // The kernel sends this once a watch has ended, through remove() or because its file is
      // gone.
      if (event.mask & IN_IGNORED) continue;
      bool rename = (event.mask & ~(IN_ATTRIB | IN_MODIFY)) != 0;
      events.push_back({event.wd, rename, event.len ? std::string(name) : std::string()});
    }
  }
}

}  // namespace qv::platform
