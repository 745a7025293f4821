// The body of a streamed reply, handed from the engine thread, which pushes
// what a script's stream yields, to the connection that writes it. The bytes
// queued stay near a high-water mark: past it the producer waits until the
// connection has taken them.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

namespace qv {

class BodyPipe {
 public:
  static constexpr size_t kHighWater = 256 * 1024;

  // Engine thread: queues bytes; false once the queue has reached the
  // high-water mark, and the producer then waits for the drain notice.
  bool push(std::string_view bytes);
  // Engine thread: the body is complete, or broken off (failed).
  void end(bool failed);

  enum class Taken { Data, Empty, End, Failed };
  // Connection side: moves every queued byte to out (Data); drained says
  // that a waiting producer may go on. On Empty, wake is called once more
  // bytes or the end arrive.
  Taken take(std::string& out, bool& drained);
  void setWake(std::function<void()> wake);

 private:
  // Calls the wake function if the connection waits; with the lock held.
  std::function<void()> takeWake();

  std::mutex mutex_;
  std::string queued_;
  bool ended_ = false;
  bool failed_ = false;
  bool producerWaits_ = false;
  bool consumerWaits_ = false;
  std::function<void()> wake_;
};

}  // namespace qv
