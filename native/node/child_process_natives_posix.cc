// The host side of child_process: runs a program to its end with its
// standard streams piped, ignored or given descriptors, feeding it input and
// collecting its output, within an optional time limit and output limit.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

#include "base/file_descriptor.h"
#include "engine/value.h"
#include "node/child_stdio.h"
#include "node/natives.h"

extern char** environ;

namespace qv::node {

namespace {

// Both ends of a pipe, closed when the object goes.
struct Pipe {
  int read = -1;
  int write = -1;
  bool open() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    read = fds[0];
    write = fds[1];
    return true;
  }
  void closeRead() {
    if (read >= 0) ::close(read);
    read = -1;
  }
  void closeWrite() {
    if (write >= 0) ::close(write);
    write = -1;
  }
  ~Pipe() {
    closeRead();
    closeWrite();
  }
};

// posix_spawn's file actions, destroyed with the object.
struct FileActions {
  posix_spawn_file_actions_t actions;
  FileActions() { posix_spawn_file_actions_init(&actions); }
  ~FileActions() { posix_spawn_file_actions_destroy(&actions); }
};

// What a run gave: its output, and how it ended.
struct RunResult {
  int startError = 0;
  pid_t pid = 0;
  int status = -1;
  int signal = 0;
  bool timedOut = false;
  bool overflowed = false;  // an output passed the limit
  std::string out;
  std::string err;
};

// Whether the child ends before the deadline (it is then left to be reaped).
bool exitsBefore(pid_t pid, std::chrono::steady_clock::time_point deadline) {
  FileDescriptor pidFd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now())
                    .count();
    if (left <= 0) return false;
    if (pidFd.get() >= 0) {
      pollfd exit{pidFd.get(), POLLIN, 0};
      int ready = ::poll(&exit, 1, static_cast<int>(left));
      if (ready > 0) return true;
      if (ready < 0 && errno != EINTR) return false;
      continue;
    }
    // Without a pidfd, the exit is looked for now and then.
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid == pid)
      return true;
    ::poll(nullptr, 0, static_cast<int>(std::min<int64_t>(left, 10)));
  }
}

// Feeds input and drains the output pipes until the child closes them and
// ends, or the time limit passes or an output grows past maxBuffer bytes (when
// not 0): the child then gets killSignal.
void exchange(RunResult& result, Pipe& in, Pipe& out, Pipe& err, std::string_view input,
              int64_t timeoutMs, int killSignal, double maxBuffer) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  size_t written = 0;
  if (in.write >= 0 && input.empty()) in.closeWrite();
  char buffer[65536];
  while (out.read >= 0 || err.read >= 0 || in.write >= 0) {
    std::array<pollfd, 3> fds{};
    nfds_t count = 0;
    if (in.write >= 0) fds[count++] = {in.write, POLLOUT, 0};
    if (out.read >= 0) fds[count++] = {out.read, POLLIN, 0};
    if (err.read >= 0) fds[count++] = {err.read, POLLIN, 0};
    int wait = -1;
    if (timeoutMs > 0) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                      deadline - std::chrono::steady_clock::now())
                      .count();
      if (left <= 0) {
        ::kill(result.pid, killSignal);
        result.timedOut = true;
        break;
      }
      wait = static_cast<int>(left);
    }
    int ready = ::poll(fds.data(), count, wait);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;
    for (nfds_t i = 0; i < count; ++i) {
      if (!fds[i].revents) continue;
      if (fds[i].fd == in.write) {
        ssize_t n = ::write(in.write, input.data() + written, input.size() - written);
        if (n > 0) written += static_cast<size_t>(n);
        if (n < 0 || written == input.size()) in.closeWrite();
        continue;
      }
      Pipe& pipe = fds[i].fd == out.read ? out : err;
      std::string& sink = fds[i].fd == out.read ? result.out : result.err;
      ssize_t n = ::read(pipe.read, buffer, sizeof buffer);
      if (n > 0)
        sink.append(buffer, static_cast<size_t>(n));
      else if (n == 0 || errno != EINTR)
        pipe.closeRead();
      if (maxBuffer > 0 && static_cast<double>(sink.size()) > maxBuffer) {
        ::kill(result.pid, killSignal);
        result.overflowed = true;
      }
    }
    if (result.overflowed) break;
  }
  // The pipes closed (or there were none): the limit still holds while the child runs.
  if (timeoutMs > 0 && !result.timedOut && !result.overflowed &&
      !exitsBefore(result.pid, deadline)) {
    ::kill(result.pid, killSignal);
    result.timedOut = true;
  }
  int status = 0;
  while (::waitpid(result.pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
}

// spawnSync(file, args, cwd, env, input, stdio, timeout, killSignal,
// maxBuffer) → {pid, status, signal, timedOut, overflowed, stdout, stderr,
// error}; args include argv[0]; env is an array of "NAME=value" or undefined
// for this process's; stdio three modes as stdioMode reads them; maxBuffer 0
// sets no limit; error is the errno of a child that could not start.
JSValue spawnSync(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  std::string file = toStdString(ctx, argv[0]);
  std::vector<std::string> args = stringList(ctx, argv[1]);
  std::string cwd = JS_IsUndefined(argv[2]) ? "" : toStdString(ctx, argv[2]);
  bool ownEnvironment = !JS_IsUndefined(argv[3]);
  std::vector<std::string> environment =
      ownEnvironment ? stringList(ctx, argv[3]) : std::vector<std::string>{};
  std::string input;
  if (!JS_IsNull(argv[4]) && !JS_IsUndefined(argv[4])) {
    auto bytes = viewBytes(ctx, argv[4]);
    if (!bytes) return JS_EXCEPTION;
    input.assign(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  }
  std::vector<std::string> stdio = stringList(ctx, argv[5]);
  int64_t timeoutMs = 0;
  int32_t killSignal = SIGTERM;
  double maxBuffer = 0;
  if (JS_HasException(ctx) || JS_ToInt64(ctx, &timeoutMs, argv[6]) ||
      JS_ToInt32(ctx, &killSignal, argv[7]) || JS_ToFloat64(ctx, &maxBuffer, argv[8]))
    return JS_EXCEPTION;

  RunResult result;
  Pipe pipes[3];
  FileActions actions;
  JsValue object(ctx, JS_NewObject(ctx));
  StdioMode modes[3];
  for (int fd = 0; fd < 3; ++fd) {
    modes[fd] = stdioMode(static_cast<size_t>(fd) < stdio.size() ? stdio[fd] : "pipe");
  }
  // The given descriptors first: they are this process's, before a pipe or
  // /dev/null takes the place of one of 0, 1 and 2 in the child.
  for (int fd = 0; fd < 3; ++fd) {
    if (modes[fd].fd < 0 || modes[fd].fd == fd) continue;
    // A descriptor that is not open fails the run as the start would.
    if (::fcntl(modes[fd].fd, F_GETFD) < 0) {
      JS_SetPropertyStr(ctx, object.get(), "error", JS_NewInt32(ctx, errno));
      return object.release();
    }
    posix_spawn_file_actions_adddup2(&actions.actions, modes[fd].fd, fd);
  }
  for (int fd = 0; fd < 3; ++fd) {
    if (modes[fd].pipe) {
      if (!pipes[fd].open()) return throwSystemError(ctx, errno, "pipe");
      posix_spawn_file_actions_adddup2(&actions.actions, fd == 0 ? pipes[fd].read : pipes[fd].write,
                                       fd);
    } else if (modes[fd].ignore) {
      posix_spawn_file_actions_addopen(&actions.actions, fd, "/dev/null",
                                       fd == 0 ? O_RDONLY : O_WRONLY, 0);
    }
  }
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions.actions, cwd.c_str());
  std::vector<char*> argvPointers = nullTerminated(args);
  std::vector<char*> envPointers = nullTerminated(environment);
  int started = posix_spawnp(&result.pid, file.c_str(), &actions.actions, nullptr,
                             argvPointers.data(), ownEnvironment ? envPointers.data() : environ);
  pipes[0].closeRead();
  pipes[1].closeWrite();
  pipes[2].closeWrite();
  if (started != 0) {
    JS_SetPropertyStr(ctx, object.get(), "error", JS_NewInt32(ctx, started));
    return object.release();
  }
  exchange(result, pipes[0], pipes[1], pipes[2], input, timeoutMs, killSignal, maxBuffer);
  JS_SetPropertyStr(ctx, object.get(), "pid", JS_NewInt32(ctx, result.pid));
  JS_SetPropertyStr(ctx, object.get(), "status",
                    result.signal ? JS_NULL : JS_NewInt32(ctx, result.status));
  JS_SetPropertyStr(ctx, object.get(), "signal", JS_NewInt32(ctx, result.signal));
  JS_SetPropertyStr(ctx, object.get(), "timedOut", JS_NewBool(ctx, result.timedOut));
  JS_SetPropertyStr(ctx, object.get(), "overflowed", JS_NewBool(ctx, result.overflowed));
  JS_SetPropertyStr(ctx, object.get(), "stdout", newUint8Array(ctx, result.out));
  JS_SetPropertyStr(ctx, object.get(), "stderr", newUint8Array(ctx, result.err));
  return object.release();
}

}  // namespace

void bindChildProcess(JSContext* ctx, JSValueConst natives) {
  bind(ctx, natives, "spawnSync", 9, spawnSync);
  bindChildProcessStreams(ctx, natives);
  bindIpcChannel(ctx, natives);
}

}  // namespace qv::node
