// An unbuffered hand-off of work-item indexes from one sender to several
// workers: each send waits until a worker has taken the index.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>

namespace qv {

class IndexHandoff {
 public:
  IndexHandoff() = default;
  IndexHandoff(const IndexHandoff&) = delete;
  IndexHandoff& operator=(const IndexHandoff&) = delete;

  // Sender: offers index and waits until a worker took it.
  void send(size_t index);
  // Sender: no more indexes; waiting workers return nullopt.
  void close();
  // Worker: waits for the next index, nullopt once the hand-off is closed.
  std::optional<size_t> receive();

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<size_t> offered_;
  bool closed_ = false;
};

}  // namespace qv
