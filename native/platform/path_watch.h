// Events on files and directories as the kernel reports them, one by one:
// what Node's fs.watch passes on. (FileChangeNotification, by contrast,
// gathers saves of whole files.)
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/error.h"

namespace qv::platform {

class PathWatch {
 public:
  // One event: the watch it came from; rename for a name that appeared,
  // went or moved (else the contents or attributes changed); the entry's
  // name in a watched directory, empty for the watched path itself.
  struct Event {
    int watch;
    bool rename;
    std::string name;
  };

  static Result<std::unique_ptr<PathWatch>> open();
  PathWatch(const PathWatch&) = delete;
  PathWatch& operator=(const PathWatch&) = delete;
  ~PathWatch();

  // Starts watching path (a file, or a directory and its entries); the
  // watch's number, or the errno of a failure in the error.
  Result<int> add(const std::string& path);
  void remove(int watch);
  // Readable while events wait to be read.
  int descriptor() const { return fd_; }
  // The events that wait, without waiting for any.
  std::vector<Event> read();

 private:
  explicit PathWatch(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace qv::platform
