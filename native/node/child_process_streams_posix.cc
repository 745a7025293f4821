// The host side of the asynchronous child_process forms: a child started with
// its standard streams piped, ignored or given descriptors, whose pipes a thread of
// its own watches while it runs. Output, the end of each stream and the exit
// reach the script as steps of the session's event loop, one at a time: the
// thread reads on only once the engine has taken the last step, so a script
// that is busy holds the child back through its full pipe.
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/file_descriptor.h"
#include "engine/activities_by_id.h"
#include "engine/session_record.h"
#include "engine/value.h"
#include "node/child_stdio.h"
#include "node/engine_step.h"
#include "node/natives.h"
#include "platform/spawn_posix.h"

extern char** environ;

namespace qv::node {

namespace {

// What the watching thread tells the script, as onEvent(kind, ...).
enum EventKind { kStdout = 1, kStderr = 2, kExit = 3 };

// How often the exit of a child without a pidfd is looked for.
constexpr int kExitPollMs = 20;

// One running child, its pipes (our ends, -1 where not piped) and its watcher.
class Child {
 public:
  Child(SessionRecord& record, JsValue onEvent, pid_t pid, int stdinFd, int stdoutFd, int stderrFd,
        int pidFd)
      : record_(record),
        onEvent_(std::move(onEvent)),
        pid_(pid),
        stdin_(stdinFd),
        stdout_(stdoutFd),
        stderr_(stderrFd),
        pidFd_(pidFd),
        wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() { stop(); }

  void start() {
    thread_ = std::thread([this] { watch(); });
  }

  // Engine thread: queues bytes for the child's standard input.
  void write(std::string_view bytes) {
    std::lock_guard lock(mutex_);
    input_.append(bytes);
    signal();
  }
  // Engine thread: closes the child's standard input once the queued bytes are written.
  void endInput() {
    std::lock_guard lock(mutex_);
    inputEnded_ = true;
    signal();
  }
  // Engine thread: sends a signal to the child unless it was reaped; the errno of a failure.
  int kill(int signalNumber) {
    std::lock_guard lock(mutex_);
    if (reaped_) return ESRCH;
    return ::kill(pid_, signalNumber) == 0 ? 0 : errno;
  }

  bool busy() const { return referenced && !finished; }

  bool referenced = true;
  bool finished = false;  // the last step ran: nothing more comes

  // Ends the watcher (killing a child still running) and drops the callback.
  void stop() {
    if (thread_.joinable()) {
      {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        signal();
      }
      thread_.join();
    }
    if (!reaped_) {
      ::kill(pid_, SIGKILL);
      while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
      }
      reaped_ = true;
    }
    onEvent_ = JsValue();  // forgets the context as well: later calls touch nothing
  }

 private:
  void signal() {
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(wake_.get(), &one, sizeof one);
  }

  // Watcher thread: hands a step to the engine and waits until it was taken;
  // false when the session ends first.
  bool deliver(std::function<void(JSContext*)> step) {
    return runOnEngine(record_, std::move(step));
  }

  // Engine thread: onEvent(kind, a, b); an exception goes to the program's
  // handlers or ends the session.
  void call(JSContext* ctx, int kind, JSValue a, JSValue b) {
    JsValue first(ctx, a), second(ctx, b);
    JSValueConst args[] = {JS_NewInt32(ctx, kind), first.get(), second.get()};
    JsValue result(ctx, JS_Call(ctx, onEvent_.get(), JS_UNDEFINED, 3, args));
    if (result.isException()) record_.failUncaught(ctx);
  }

  // Reads a chunk of an output pipe and hands it over, or its end.
  bool drain(int& fd, int kind) {
    std::string chunk(65536, '\0');
    ssize_t n = ::read(fd, chunk.data(), chunk.size());
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
    if (n <= 0) {
      ::close(std::exchange(fd, -1));
      return deliver([this, kind](JSContext* ctx) { call(ctx, kind, JS_NULL, JS_UNDEFINED); });
    }
    chunk.resize(static_cast<size_t>(n));
    return deliver([this, kind, chunk = std::move(chunk)](JSContext* ctx) {
      call(ctx, kind, newUint8Array(ctx, chunk), JS_UNDEFINED);
    });
  }

  // Writes what is queued for standard input; closes it once ended and written.
  void feed() {
    std::lock_guard lock(mutex_);
    while (!input_.empty() && stdin_ >= 0) {
      ssize_t n = ::write(stdin_, input_.data(), input_.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno == EAGAIN) return;
      if (n < 0) {
        input_.clear();  // the child closed its input: the rest has no reader
        break;
      }
      input_.erase(0, static_cast<size_t>(n));
    }
    if (stdin_ >= 0 && input_.empty() && inputEnded_) ::close(std::exchange(stdin_, -1));
  }

  bool reap() {
    int status = 0;
    pid_t done;
    while ((done = ::waitpid(pid_, &status, WNOHANG)) < 0 && errno == EINTR) {
    }
    if (done == 0) return true;
    // A child that someone else reaped (done < 0) ended in a way nobody can tell.
    if (done < 0) status = -1;
    {
      std::lock_guard lock(mutex_);
      reaped_ = true;
    }
    int code = status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    int signalNumber = status >= 0 && WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return deliver([this, code, signalNumber](JSContext* ctx) {
      call(ctx, kExit, code < 0 ? JS_NULL : JS_NewInt32(ctx, code), JS_NewInt32(ctx, signalNumber));
    });
  }

  void watch() {
    for (;;) {
      bool exited;
      {
        std::lock_guard lock(mutex_);
        if (stopping_) break;
        exited = reaped_;
        // An ended child reads no more input.
        if (exited && stdin_ >= 0) ::close(std::exchange(stdin_, -1));
      }
      if (exited && stdout_ < 0 && stderr_ < 0) break;
      std::array<pollfd, 5> fds{};
      nfds_t count = 0;
      fds[count++] = {wake_.get(), POLLIN, 0};
      bool writing;
      {
        std::lock_guard lock(mutex_);
        writing = stdin_ >= 0 && !input_.empty();
      }
      if (writing) fds[count++] = {stdin_, POLLOUT, 0};
      if (stdout_ >= 0) fds[count++] = {stdout_, POLLIN, 0};
      if (stderr_ >= 0) fds[count++] = {stderr_, POLLIN, 0};
      // Without a pidfd (a system or a checker that lacks it), the exit is polled for.
      bool pollExit = !exited && pidFd_.get() < 0;
      if (!exited && !pollExit) fds[count++] = {pidFd_.get(), POLLIN, 0};
      if (::poll(fds.data(), count, pollExit ? kExitPollMs : -1) < 0) continue;
      bool open = !pollExit || reap();
      for (nfds_t i = 0; i < count && open; ++i) {
        if (!fds[i].revents) continue;
        int fd = fds[i].fd;
        if (fd == wake_.get()) {
          uint64_t value;
          [[maybe_unused]] ssize_t n = ::read(fd, &value, sizeof value);
          feed();
        } else if (fd == stdin_) {
          feed();
        } else if (fd == stdout_) {
          open = drain(stdout_, kStdout);
        } else if (fd == stderr_) {
          open = drain(stderr_, kStderr);
        } else if (fd == pidFd_.get()) {
          open = reap();
        }
      }
      if (!open) break;
    }
    for (int* fd : {&stdin_, &stdout_, &stderr_}) {
      if (*fd >= 0) ::close(std::exchange(*fd, -1));
    }
    if (!stopping_) deliver([this](JSContext*) { finished = true; });
  }

  SessionRecord& record_;
  JsValue onEvent_;
  pid_t pid_;
  int stdin_;
  int stdout_;
  int stderr_;
  FileDescriptor pidFd_;
  FileDescriptor wake_;
  std::mutex mutex_;  // guards the fields below
  std::string input_;
  bool inputEnded_ = false;
  bool reaped_ = false;
  std::atomic<bool> stopping_ = false;
  std::thread thread_;
};

// The session's running children: they keep the loop alive until their last
// step ran, unless the script unreferenced them.
class ChildProcesses : public ActivitiesById<ChildProcesses, Child> {};

// The descriptors of the child's standard streams and of its channel: ours
// (the parent's end of each pipe and of the channel's socket pair) and the
// child's, one per entry of its list.
struct StdioEnds {
  std::array<int, 3> ours{-1, -1, -1};
  int channel = -1;
  std::vector<int> theirs;
  void closeTheirs() {
    for (int& fd : theirs) {
      if (fd >= 0) ::close(std::exchange(fd, -1));
    }
  }
  void closeOurs() {
    for (int* fd : {&ours[0], &ours[1], &ours[2], &channel}) {
      if (*fd >= 0) ::close(std::exchange(*fd, -1));
    }
  }
};

// Opens the pipes, /dev/null ends, copies of given descriptors and the
// channel's socket pair for the modes as stdioMode reads them; the errno of
// a failure. Entries past the standard streams are a channel ("ipc"), a
// descriptor, or nothing.
int openStdio(const std::vector<std::string>& modes, StdioEnds& ends) {
  ends.theirs.assign(std::max<size_t>(modes.size(), 3), -1);
  for (int fd = 0; fd < static_cast<int>(ends.theirs.size()); ++fd) {
    std::string_view name = static_cast<size_t>(fd) < modes.size() ? modes[fd] : "pipe";
    if (name == "ipc") {
      int pair[2];
      if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return errno;
      ends.channel = pair[0];
      ends.theirs[fd] = pair[1];
      continue;
    }
    StdioMode mode = stdioMode(name);
    if (mode.fd == fd && fd < 3) continue;  // inherited
    if (mode.fd >= 0) {
      ends.theirs[fd] = ::fcntl(mode.fd, F_DUPFD_CLOEXEC, 3);
      if (ends.theirs[fd] < 0) return errno;
      continue;
    }
    if (fd >= 3) continue;
    if (mode.ignore) {
      ends.theirs[fd] = ::open("/dev/null", (fd == 0 ? O_RDONLY : O_WRONLY) | O_CLOEXEC);
      if (ends.theirs[fd] < 0) return errno;
      continue;
    }
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) return errno;
    ends.ours[fd] = fd == 0 ? pipe[1] : pipe[0];
    ends.theirs[fd] = fd == 0 ? pipe[0] : pipe[1];
    ::fcntl(ends.ours[fd], F_SETFL, O_NONBLOCK);
  }
  return 0;
}

// spawnChild(path, args, cwd, env, stdio, onEvent) → {id, pid, channelFd} or {error}:
// args include argv[0]; cwd is undefined for this process's; env an array of
// "NAME=value" or undefined for this process's; stdio the modes of the child's
// descriptors as openStdio reads them (at least the three standard streams).
// channelFd is our end of an "ipc" entry's socket pair, for ipcOpen. onEvent(1 | 2, bytes) brings
// output of standard output or error, null at its end; onEvent(3, code, signal) the exit (code null
// when a signal, numbered, ended the child).
JSValue spawnChild(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  std::string path = toStdString(ctx, argv[0]);
  std::vector<std::string> args = stringList(ctx, argv[1]);
  std::string cwd = JS_IsUndefined(argv[2]) ? "" : toStdString(ctx, argv[2]);
  bool ownEnvironment = !JS_IsUndefined(argv[3]);
  std::vector<std::string> environment =
      ownEnvironment ? stringList(ctx, argv[3]) : std::vector<std::string>{};
  std::vector<std::string> modes = stringList(ctx, argv[4]);
  if (JS_HasException(ctx)) return JS_EXCEPTION;
  if (!JS_IsFunction(ctx, argv[5])) return JS_ThrowTypeError(ctx, "onEvent is not a function");

  JsValue result(ctx, JS_NewObject(ctx));
  auto fail = [&](int error) {
    JS_SetPropertyStr(ctx, result.get(), "error", JS_NewInt32(ctx, error));
    return result.release();
  };
  StdioEnds ends;
  if (int error = openStdio(modes, ends)) {
    ends.closeOurs();
    ends.closeTheirs();
    return fail(error);
  }
  std::vector<char*> argvPointers = nullTerminated(args);
  std::vector<char*> envPointers = nullTerminated(environment);
  Result<pid_t> pid = platform::spawnChild(
      path, argvPointers.data(), ownEnvironment ? envPointers.data() : environ, ends.theirs, cwd);
  ends.closeTheirs();
  if (!pid) {
    ends.closeOurs();
    return fail(pid.error().sysErrno() ? pid.error().sysErrno() : EINVAL);
  }
  int pidFd = static_cast<int>(::syscall(SYS_pidfd_open, *pid, 0));
  if (pidFd < 0 && errno != ENOSYS) {
    int error = errno;
    ends.closeOurs();
    ::kill(*pid, SIGKILL);
    ::waitpid(*pid, nullptr, 0);
    return fail(error);
  }
  SessionRecord& record = SessionRecord::of(ctx);
  int64_t id = record.takeId();
  auto child = std::make_unique<Child>(record, JsValue(ctx, JS_DupValue(ctx, argv[5])), *pid,
                                       ends.ours[0], ends.ours[1], ends.ours[2], pidFd);
  child->start();
  ChildProcesses::of(ctx).items.emplace(id, std::move(child));
  JS_SetPropertyStr(ctx, result.get(), "id", JS_NewInt64(ctx, id));
  JS_SetPropertyStr(ctx, result.get(), "pid", JS_NewInt32(ctx, *pid));
  if (ends.channel >= 0)
    JS_SetPropertyStr(ctx, result.get(), "channelFd", JS_NewInt32(ctx, ends.channel));
  return result.release();
}

// childWrite(id, bytes): queues bytes for the child's standard input.
JSValue childWrite(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  Child* child = ChildProcesses::of(ctx).find(ctx, argv[0]);
  auto bytes = viewBytes(ctx, argv[1]);
  if (!bytes) return JS_EXCEPTION;
  if (child) child->write({reinterpret_cast<const char*>(bytes->data()), bytes->size()});
  return JS_UNDEFINED;
}

// childEndInput(id): closes the child's standard input after what is queued.
JSValue childEndInput(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  if (Child* child = ChildProcesses::of(ctx).find(ctx, argv[0])) child->endInput();
  return JS_HasException(ctx) ? JS_EXCEPTION : JS_UNDEFINED;
}

// childKill(id, signal) → 0, or the errno of a failure (ESRCH once the child was reaped).
JSValue childKill(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  Child* child = ChildProcesses::of(ctx).find(ctx, argv[0]);
  int32_t signalNumber = SIGTERM;
  if (JS_ToInt32(ctx, &signalNumber, argv[1])) return JS_EXCEPTION;
  return JS_NewInt32(ctx, child ? child->kill(signalNumber) : ESRCH);
}

// childRef(id, referenced): whether the child keeps the session alive.
JSValue childRef(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  if (Child* child = ChildProcesses::of(ctx).find(ctx, argv[0]))
    child->referenced = JS_ToBool(ctx, argv[1]);
  return JS_HasException(ctx) ? JS_EXCEPTION : JS_UNDEFINED;
}

}  // namespace

void bindChildProcessStreams(JSContext* ctx, JSValueConst natives) {
  bind(ctx, natives, "spawnChild", 6, spawnChild);
  bind(ctx, natives, "childWrite", 2, childWrite);
  bind(ctx, natives, "childEndInput", 1, childEndInput);
  bind(ctx, natives, "childKill", 2, childKill);
  bind(ctx, natives, "childRef", 2, childRef);
}

}  // namespace qv::node
