#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <utility>

#include "base/file.h"
#include "base/text.h"
#include "platform/spawn_posix.h"

extern char** environ;

namespace qv::platform {

namespace {

// The capacity asked for the pipe of a child's standard output.
constexpr int kLargePipe = 1 << 20;

void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// The text a failed wait reports for a raw wait status.
MaybeError describeExit(int status) {
  if (WIFEXITED(status)) {
    if (WEXITSTATUS(status) == 0) return std::nullopt;
    return Error("exit status " + std::to_string(WEXITSTATUS(status)));
  }
  if (WIFSIGNALED(status)) {
    std::string name = ::strsignal(WTERMSIG(status));
    if (!name.empty()) name[0] = asciiLower(name[0]);
    return Error("signal: " + name);
  }
  return Error("wait status " + std::to_string(status));
}

// This process's environment with the "NAME=value" entries of overrides in
// place of any variables of the same names. The pointers stay valid while
// overrides and environ are unchanged.
std::vector<char*> childEnvironment(const std::vector<std::string>& overrides) {
  auto sameName = [](std::string_view entry, std::string_view assignment) {
    size_t equals = assignment.find('=');
    return entry.size() > equals && entry.substr(0, equals + 1) == assignment.substr(0, equals + 1);
  };
  std::vector<char*> entries;
  for (char** entry = environ; *entry; ++entry) {
    bool replaced = false;
    for (const std::string& assignment : overrides)
      replaced = replaced || sameName(*entry, assignment);
    if (!replaced) entries.push_back(*entry);
  }
  for (const std::string& assignment : overrides)
    entries.push_back(const_cast<char*>(assignment.c_str()));
  entries.push_back(nullptr);
  return entries;
}

// An anonymous in-memory file (close-on-exec) that holds data, read from its start.
Result<int> memoryFileWith(std::string_view data) {
  int fd = ::memfd_create("stdin", MFD_CLOEXEC);
  if (fd < 0) return systemError("memfd_create", errno);
  MaybeError err = writeAll(fd, data, "memfd:stdin");
  if (!err && ::lseek(fd, 0, SEEK_SET) != 0) err = systemError("lseek", "memfd:stdin", errno);
  if (err) {
    ::close(fd);
    return *err;
  }
  return fd;
}

}  // namespace

Result<std::unique_ptr<ChildProcess>> ChildProcess::start(
    const std::string& path, const std::vector<std::string>& args, Stdio stdio,
    const std::vector<std::string>& environment) {
  int inPipe[2] = {-1, -1};
  int outPipe[2] = {-1, -1};
  int errPipe[2] = {-1, -1};
  auto closeAll = [&] {
    for (int* fd : {&inPipe[0], &inPipe[1], &outPipe[0], &outPipe[1], &errPipe[0], &errPipe[1]})
      closeFd(*fd);
  };
  if (stdio.stdinBytes) {
    auto file = memoryFileWith(*stdio.stdinBytes);
    if (!file) return file.error();
    inPipe[0] = *file;  // read end only: the child's standard input
  }
  for (auto [wanted, fds] :
       {std::pair{stdio.pipeStdin && !stdio.stdinBytes, inPipe},
        std::pair{stdio.pipeStdout, outPipe}, std::pair{stdio.pipeStderr, errPipe}}) {
    if (wanted && ::pipe2(fds, O_CLOEXEC) != 0) {
      int err = errno;
      closeAll();
      return systemError("pipe", err);
    }
  }
  // A large output (a bundle) then does not wait for each read of ours; the
  // system may grant less, which only costs time.
  if (stdio.pipeStdout) ::fcntl(outPipe[0], F_SETPIPE_SZ, kLargePipe);

  int abandoned = ::eventfd(0, EFD_CLOEXEC);
  if (abandoned < 0) {
    int err = errno;
    closeAll();
    return systemError("eventfd", err);
  }

  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp = childEnvironment(environment);
  Result<pid_t> pid =
      spawnChild(path, argv.data(), envp.data(), {inPipe[0], outPipe[1], errPipe[1]});
  closeFd(inPipe[0]);
  closeFd(outPipe[1]);
  closeFd(errPipe[1]);
  if (!pid) {
    closeAll();
    closeFd(abandoned);
    return pid.error();
  }
  return std::unique_ptr<ChildProcess>(
      new ChildProcess(*pid, inPipe[1], outPipe[0], errPipe[0], abandoned));
}

ChildProcess::~ChildProcess() {
  closeFd(stdin_);
  closeFd(stdout_);
  closeFd(stderr_);
  kill();
  wait();
  closeFd(abandonedFd_);
}

MaybeError ChildProcess::writeStdin(std::string_view data) { return writeAll(stdin_, data, "|0"); }

Result<size_t> ChildProcess::read(int fd, char* buffer, size_t size, std::string_view name) {
  if (fd < 0) return systemError("read", name, EBADF);
  for (;;) {
    pollfd ready[2] = {{fd, POLLIN, 0}, {abandonedFd_, POLLIN, 0}};
    if (::poll(ready, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return systemError("poll", name, errno);
    }
    // What the child wrote before it was abandoned is still read.
    if (ready[0].revents == 0) return 0;
    ssize_t n = ::read(fd, buffer, size);
    if (n >= 0) return static_cast<size_t>(n);
    if (errno != EINTR) return systemError("read", name, errno);
  }
}

Result<size_t> ChildProcess::readStdout(char* buffer, size_t size) {
  return read(stdout_, buffer, size, "|1");
}

Result<size_t> ChildProcess::readStderr(char* buffer, size_t size) {
  return read(stderr_, buffer, size, "|2");
}

void ChildProcess::kill() {
  std::lock_guard lock(mutex_);
  if (!reaped_) ::kill(pid_, SIGKILL);
}

void ChildProcess::abandon() {
  std::lock_guard lock(mutex_);
  abandoned_ = true;
  uint64_t one = 1;
  (void)!::write(abandonedFd_, &one, sizeof one);
}

MaybeError ChildProcess::wait() {
  {
    std::lock_guard lock(mutex_);
    if (abandoned_ && !reaped_) {
      int status = 0;
      // Killed, or to be killed, and maybe still going down: not waited for.
      if (::waitpid(pid_, &status, WNOHANG) != pid_) return describeExit(SIGKILL);
      reaped_ = true;
      result_ = describeExit(status);
    }
    if (reaped_) return result_;
  }
  // Wait without reaping first, so that kill() never signals a reused pid.
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT) != 0 &&
         errno == EINTR) {
  }
  std::lock_guard lock(mutex_);
  if (!reaped_) {
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    reaped_ = true;
    result_ = describeExit(status);
  }
  return result_;
}

}  // namespace qv::platform
