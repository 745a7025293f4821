#include "platform/spawn_posix.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "base/file.h"

namespace qv::platform {

namespace {

// Ends a child that could not run its program, telling the parent why.
[[noreturn]] void exitWithErrno(int errorFd) {
  int error = errno;
  [[maybe_unused]] ssize_t written = ::write(errorFd, &error, sizeof error);
  ::_exit(127);
}

// Runs in the child between fork and exec, so it makes async-signal-safe
// calls only. descriptors is the child's own copy, changed in place. An exec
// that fails sends its errno over errorFd.
[[noreturn]] void execChild(const char* path, char* const argv[], char* const envp[],
                            std::span<int> descriptors, const char* cwd, pid_t parent,
                            int errorFd) {
  // Killed when the forking thread ends (which lasts as long as the process,
  // see ForkThread). A parent that died before this line is no longer the
  // parent: the signal would never come, so the child ends here.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != parent) ::_exit(127);
  struct sigaction defaultAction {};
  defaultAction.sa_handler = SIG_DFL;
  ::sigaction(SIGPIPE, &defaultAction, nullptr);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  int count = static_cast<int>(descriptors.size());
  // A source among the targets moves above them first, so that no copy
  // into its place overwrites it before it is read.
  for (int target = 0; target < count; ++target) {
    int& fd = descriptors[target];
    if (fd >= 0 && fd < count && fd != target && (fd = ::fcntl(fd, F_DUPFD_CLOEXEC, count)) < 0)
      exitWithErrno(errorFd);
  }
  for (int target = 0; target < count; ++target) {
    int fd = descriptors[target];
    if (fd < 0) continue;
    // dup2 clears close-on-exec on the copy; a descriptor already in place needs it cleared.
    if ((fd == target ? ::fcntl(fd, F_SETFD, 0) : ::dup2(fd, target)) < 0) exitWithErrno(errorFd);
  }
  if (*cwd && ::chdir(cwd) != 0) exitWithErrno(errorFd);
  ::execve(path, argv, envp);
  exitWithErrno(errorFd);
}

Result<pid_t> forkAndExec(const std::string& path, char* const argv[], char* const envp[],
                          std::span<const int> descriptors, const std::string& cwd) {
  int errorPipe[2];
  if (::pipe2(errorPipe, O_CLOEXEC) != 0) return systemError("pipe", errno);
  // The child changes its copy; made here, since the child may not allocate.
  std::vector<int> childDescriptors(descriptors.begin(), descriptors.end());
  pid_t parent = ::getpid();
  pid_t pid = ::fork();
  if (pid == 0)
    execChild(path.c_str(), argv, envp, childDescriptors, cwd.c_str(), parent, errorPipe[1]);
  int forkErrno = errno;
  ::close(errorPipe[1]);
  if (pid < 0) {
    ::close(errorPipe[0]);
    return systemError("fork/exec", path, forkErrno);
  }
  // The pipe ends at the exec, or carries why there was none.
  int execErrno = 0;
  ssize_t n;
  while ((n = ::read(errorPipe[0], &execErrno, sizeof execErrno)) < 0 && errno == EINTR) {
  }
  ::close(errorPipe[0]);
  if (n != static_cast<ssize_t>(sizeof execErrno)) return pid;
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  return systemError("fork/exec", path, execErrno);
}

// The system sends the parent-death signal when the thread that forked a
// child ends, not the process. So children are forked by the main thread,
// which lasts as long as the process, or by this thread, which does too.
class ForkThread {
 public:
  static ForkThread& shared() {
    static ForkThread thread;
    return thread;
  }

  ~ForkThread() {
    {
      std::lock_guard lock(mutex_);
      stopped_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }

  // Runs fork on this thread and returns its result.
  Result<pid_t> run(std::function<Result<pid_t>()> fork) {
    std::packaged_task<Result<pid_t>()> task(std::move(fork));
    std::future<Result<pid_t>> result = task.get_future();
    {
      std::lock_guard lock(mutex_);
      // Only while the process ends, when nothing is left to outlive.
      if (stopped_)
        task();
      else
        tasks_.push_back(&task);
    }
    wake_.notify_one();
    return result.get();
  }

 private:
  ForkThread() : thread_([this] { serve(); }) {}

  void serve() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return stopped_ || !tasks_.empty(); });
      if (tasks_.empty()) return;
      std::vector<std::packaged_task<Result<pid_t>()>*> tasks = std::move(tasks_);
      tasks_.clear();
      lock.unlock();
      for (auto* task : tasks) (*task)();
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<std::packaged_task<Result<pid_t>()>*> tasks_;  // each waited for by its caller
  bool stopped_ = false;
  std::thread thread_;  // last: it starts once the fields above exist
};

}  // namespace

Result<pid_t> spawnChild(const std::string& path, char* const argv[], char* const envp[],
                         std::span<const int> descriptors, const std::string& cwd) {
  auto fork = [&] { return forkAndExec(path, argv, envp, descriptors, cwd); };
  if (::gettid() == ::getpid()) return fork();
  return ForkThread::shared().run(fork);
}

}  // namespace qv::platform
