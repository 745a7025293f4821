/*
 * Passes a body between two threads under one mutex, with a waiting flag for each side. take
 * raises consumerWaits_ when it finds nothing, and the next push or end lowers it. The wake
 * function is called after unlocking, so it may use the pipe itself.
 */
#include "http/body_pipe.h"

namespace qv {

std::function<void()> BodyPipe::takeWake() {
  if (!consumerWaits_) return nullptr;
  consumerWaits_ = false;
  return wake_;
}

bool BodyPipe::push(std::string_view bytes) {
  std::function<void()> wake;
  bool below;
  {
    std::lock_guard lock(mutex_);
    queued_.append(bytes);
    below = queued_.size() < kHighWater;
    if (!below) producerWaits_ = true;
    wake = takeWake();
  }
  if (wake) wake();
  return below;
}

void BodyPipe::end(bool failed) {
  std::function<void()> wake;
  {
    std::lock_guard lock(mutex_);
    ended_ = true;
    failed_ = failed;
    wake = takeWake();
  }
  if (wake) wake();
}

BodyPipe::Taken BodyPipe::take(std::string& out, bool& drained) {
  std::lock_guard lock(mutex_);
  drained = false;
  if (!queued_.empty()) {
    out.clear();
    out.swap(queued_);
    drained = std::exchange(producerWaits_, false);
    return Taken::Data;
  }
  // Reached only with an empty queue, so queued bytes go out before the end or a failure.
  if (ended_) return failed_ ? Taken::Failed : Taken::End;
  consumerWaits_ = true;
  return Taken::Empty;
}

void BodyPipe::setWake(std::function<void()> wake) {
  std::lock_guard lock(mutex_);
  wake_ = std::move(wake);
}

}  // namespace qv
