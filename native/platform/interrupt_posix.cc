#include "platform/interrupt.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <mutex>

#include "base/file.h"

namespace qv::platform {

namespace {

constexpr std::array<int, 2> kSignals = {SIGINT, SIGTERM};

// The self-pipe from the signal handler to the notification's thread. It is
// made once and kept for the life of the process, so a handler that runs late
// never writes to a closed or reused descriptor. Both ends are non-blocking:
// when the pipe is full a wake-up is pending already.
struct WakePipe {
  int read = -1;
  int write = -1;
};
WakePipe wakePipe;
std::atomic<int> signalled{0};  // the first signal that arrived
std::atomic<bool> running{false};

void onSignal(int signal) {
  int savedErrno = errno;
  int none = 0;
  signalled.compare_exchange_strong(none, signal);
  char byte = 1;
  [[maybe_unused]] ssize_t written = ::write(wakePipe.write, &byte, 1);
  errno = savedErrno;
}

MaybeError openWakePipe() {
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  if (wakePipe.read >= 0) return std::nullopt;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return systemError("pipe", errno);
  wakePipe = {fds[0], fds[1]};
  return std::nullopt;
}

// Reads whatever the pipe holds; true when it held anything.
bool drainWakePipe() {
  bool any = false;
  char buffer[64];
  ssize_t n = 0;
  while ((n = ::read(wakePipe.read, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
    any = any || n > 0;
  }
  return any;
}

}  // namespace

struct InterruptNotification::Saved {
  std::array<struct sigaction, kSignals.size()> actions{};
};

Result<std::unique_ptr<InterruptNotification>> InterruptNotification::start(
    std::function<void()> onInterrupt) {
  if (running.exchange(true)) return Error("signal notification is already running");
  if (auto err = openWakePipe()) {
    running = false;
    return *err;
  }
  drainWakePipe();
  signalled = 0;

  auto saved = std::make_unique<Saved>();
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (size_t i = 0; i < kSignals.size(); ++i) {
    if (::sigaction(kSignals[i], &action, &saved->actions[i]) != 0) {
      int err = errno;
      while (i-- > 0) ::sigaction(kSignals[i], &saved->actions[i], nullptr);
      running = false;
      return systemError("sigaction", err);
    }
  }
  return std::unique_ptr<InterruptNotification>(
      new InterruptNotification(std::move(onInterrupt), std::move(saved)));
}

InterruptNotification::InterruptNotification(std::function<void()> onInterrupt,
                                             std::unique_ptr<Saved> saved)
    : onInterrupt_(std::move(onInterrupt)), saved_(std::move(saved)) {
  thread_ = std::thread([this] { notifyLoop(); });
}

InterruptNotification::~InterruptNotification() { stop(); }

void InterruptNotification::notifyLoop() {
  bool notified = false;
  while (!stopping_) {
    pollfd wake{wakePipe.read, POLLIN, 0};
    if (::poll(&wake, 1, -1) < 0 && errno != EINTR) return;
    drainWakePipe();
    if (signalled != 0 && !notified) {
      notified = true;
      onInterrupt_();
    }
  }
}

void InterruptNotification::stop() {
  if (!thread_.joinable()) return;
  for (size_t i = 0; i < kSignals.size(); ++i)
    ::sigaction(kSignals[i], &saved_->actions[i], nullptr);
  stopping_ = true;
  char byte = 0;
  [[maybe_unused]] ssize_t written = ::write(wakePipe.write, &byte, 1);
  thread_.join();
  running = false;
}

bool InterruptNotification::received() const { return signalled != 0; }

int InterruptNotification::firstSignal() { return signalled; }

void endBySignal(int signal) {
  struct sigaction defaultAction {};
  defaultAction.sa_handler = SIG_DFL;
  ::sigaction(signal, &defaultAction, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  std::raise(signal);
  ::_exit(128 + signal);  // not reached for a signal whose default ends the process
}

}  // namespace qv::platform
