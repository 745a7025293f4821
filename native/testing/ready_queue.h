// The files of a test run, handed to the threads that run them as each
// file's program gets ready: the first ready file in list order that no thread
// took yet, or strictly the next file in list order when the run keeps to it.
// A thread that asks while nothing it may take is ready waits for it.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <vector>

namespace qv {

class ReadyQueue {
 public:
  ReadyQueue(size_t count, bool inOrder) : ready_(count), taken_(count), inOrder_(inOrder) {}

  // The file at index is ready to run (again is a no-op).
  void publish(size_t index);
  // Every file is ready: those not yet published run as they are.
  void publishAll();

  // A ready file no thread took yet, marked taken; nullopt once every file is taken.
  std::optional<size_t> take();

 private:
  std::mutex mutex_;
  std::condition_variable published_;
  std::vector<bool> ready_;
  std::vector<bool> taken_;
  size_t firstUntaken_ = 0;
  bool inOrder_;
};

}  // namespace qv
