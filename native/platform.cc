/*
 * Turns path strings into other path strings, creates directories, and starts, feeds and reaps
 * child processes through POSIX and Linux calls. The path helpers work on text alone, except that
 * absolutePath asks for the working directory; makeDirAll uses cleanPath and parentDir to climb to
 * missing ancestors. ChildProcess::start sets up the pipes and gives this process's ends to the
 * new object, whose destructor closes them, kills and then waits. kill() and wait() share reaped_
 * under mutex_, so a signal goes out only while the pid still belongs to the child.
 */
#include "platform.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <vector>

extern char** environ;

namespace qv::platform {

std::string_view osName() { return "linux"; }

std::string_view archName() {
#if defined(__x86_64__)
  return "amd64";
#elif defined(__aarch64__)
  return "arm64";
#else
  return "unknown";
#endif
}

std::string_view executableItem() { return "bin/qv"; }

// An empty variable counts as unset. A relative $XDG_CACHE_HOME is an error and does not fall back
// to $HOME.
Result<std::string> userCacheDir() {
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  if (xdg && *xdg) {
    if (xdg[0] != '/') return Error("path in $XDG_CACHE_HOME is relative");
    return std::string(xdg);
  }
  const char* home = std::getenv("HOME");
  if (home && *home) return joinPath(home, ".cache");
  return Error("neither $XDG_CACHE_HOME nor $HOME are defined");
}

// Works as a stack of parts, without looking at the disk: "/a/./b/../c" pushes a and b, pops b,
// pushes c and gives "/a/c". When nothing is left the result is "/" or ".", so it is never empty.
std::string cleanPath(std::string_view path) {
  if (path.empty()) return ".";
  bool rooted = path.front() == '/';
  std::vector<std::string_view> parts;
  size_t i = 0;
  while (i <= path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string_view::npos) j = path.size();
    std::string_view part = path.substr(i, j - i);
    if (part.empty() || part == ".") {
    } else if (part == "..") {
      // A ".." that was kept cannot be cancelled by the next one, so "../.." stays whole; above
      // the root there is nothing to climb to, so "/.." becomes "/".
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (!rooted) {
        parts.push_back(part);
      }
    } else {
      parts.push_back(part);
    }
    i = j + 1;
  }
  std::string out = rooted ? "/" : "";
  for (size_t k = 0; k < parts.size(); ++k) {
    if (k) out += '/';
    out += parts[k];
  }
  return out.empty() ? "." : out;
}

Result<std::string> absolutePath(std::string_view path) {
  if (!path.empty() && path.front() == '/') return cleanPath(path);
  std::vector<char> buffer(4096);
  while (!::getcwd(buffer.data(), buffer.size())) {
    // ERANGE means only that the buffer is too small, so it doubles and the call is repeated;
    // other errors end the loop.
    if (errno != ERANGE) return systemError("getwd", "", errno);
    buffer.resize(buffer.size() * 2);
  }
  return cleanPath(joinPath(buffer.data(), path));
}

std::string parentDir(std::string_view path) {
  size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  if (slash == 0) return "/";
  return std::string(path.substr(0, slash));
}

// Trailing slashes are dropped first: "/a/b/" gives "b", while "/" stays "/".
std::string baseName(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  size_t slash = path.rfind('/');
  if (slash == std::string_view::npos || path.size() == 1) return std::string(path);
  return std::string(path.substr(slash + 1));
}

std::string joinPath(std::string_view a, std::string_view b) {
  if (a.empty()) return std::string(b);
  if (b.empty()) return std::string(a);
  std::string out(a);
  if (out.back() != '/') out += '/';
  out += b;
  return out;
}

std::string toSlash(std::string_view path) { return std::string(path); }
std::string fromSlash(std::string_view path) { return std::string(path); }

// Creates parents first, by recursion, with the same mode. stat follows links, so a symbolic link
// to a directory counts as existing.
MaybeError makeDirAll(const std::string& path, unsigned mode) {
  struct stat info;
  if (::stat(path.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return std::nullopt;
    return systemError("mkdir", path, ENOTDIR);
  }
  // Without the cleaning, "a/b/" would have "a/b" as its parent instead of "a". The recursion
  // stops at "." and "/", which have no parent to make.
  std::string parent = parentDir(cleanPath(path));
  if (parent != path && parent != "." && parent != "/") {
    if (auto err = makeDirAll(parent, mode)) return err;
  }
  if (::mkdir(path.c_str(), mode) != 0) {
    // Saved because the lstat below may overwrite errno.
    int mkdirErrno = errno;
    // Someone else may have made it meanwhile; a directory is all that is asked for.
    if (::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return std::nullopt;
    return systemError("mkdir", path, mkdirErrno);
  }
  return std::nullopt;
}

Result<std::string> executablePath() {
  std::vector<char> buffer(4096);
  ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (n < 0) return systemError("readlink", "/proc/self/exe", errno);
  return std::string(buffer.data(), static_cast<size_t>(n));
}

namespace {

// Resetting to -1 makes a second close harmless; otherwise it could hit a descriptor that has
// since been given the same number.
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
    if (!name.empty())
      name[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
    return Error("signal: " + name);
  }
  return Error("wait status " + std::to_string(status));
}

// Owns spawn attributes and file actions for the length of one start.
struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
};

}  // namespace

// Returns an owning object only once the child has been spawned; on each failure the pipe ends
// opened so far are closed. An end that was not asked for stays -1.
Result<std::unique_ptr<ChildProcess>> ChildProcess::start(const std::string& path,
                                                          const std::vector<std::string>& args,
                                                          Stdio stdio) {
  int inPipe[2] = {-1, -1};
  int outPipe[2] = {-1, -1};
  auto closeAll = [&] {
    for (int* fd : {&inPipe[0], &inPipe[1], &outPipe[0], &outPipe[1]}) closeFd(*fd);
  };
  if (stdio.pipeStdin && ::pipe2(inPipe, O_CLOEXEC) != 0) return systemError("pipe", "", errno);
  if (stdio.pipeStdout && ::pipe2(outPipe, O_CLOEXEC) != 0) {
    int err = errno;
    closeAll();
    return systemError("pipe", "", err);
  }

  SpawnSetup setup;
  // dup2 onto 0 and 1 clears close-on-exec for the child's copies only.
  if (stdio.pipeStdin) posix_spawn_file_actions_adddup2(&setup.actions, inPipe[0], 0);
  if (stdio.pipeStdout) posix_spawn_file_actions_adddup2(&setup.actions, outPipe[1], 1);
  // This process ignores SIGPIPE; the child starts with the default.
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&setup.attributes, &defaults);
  // The signal set above takes effect only with this flag. An ignored signal stays ignored across
  // exec, so the child would otherwise inherit that.
  posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGDEF);

  std::vector<char*> argv;
  // The pointers lead into args, which outlives the spawn call; the list must end in a null
  // pointer.
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  int rc =
      ::posix_spawn(&pid, path.c_str(), &setup.actions, &setup.attributes, argv.data(), environ);
  // The child has its own copies of these ends. If this process kept the write end of the output
  // pipe, readStdout would never see the end of the data.
  closeFd(inPipe[0]);
  closeFd(outPipe[1]);
  // posix_spawn returns the error number itself, so rc is reported and not errno.
  if (rc != 0) {
    closeAll();
    return systemError("fork/exec", path, rc);
  }
  return std::unique_ptr<ChildProcess>(new ChildProcess(pid, inPipe[1], outPipe[0]));
}

// The kill must come before the wait, which would otherwise block for as long as the child chose
// to run.
ChildProcess::~ChildProcess() {
  closeFd(stdin_);
  closeFd(stdout_);
  kill();
  wait();
}

// A pipe may accept only part of the data, so the loop drops what was written and goes on; an
// interrupted call is simply repeated.
MaybeError ChildProcess::writeStdin(std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(stdin_, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return systemError("write", "|0", errno);
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return std::nullopt;
}

Result<size_t> ChildProcess::readStdout(char* buffer, size_t size) {
  for (;;) {
    ssize_t n = ::read(stdout_, buffer, size);
    if (n >= 0) return static_cast<size_t>(n);
    if (errno != EINTR) return systemError("read", "|1", errno);
  }
}

void ChildProcess::kill() {
  std::lock_guard lock(mutex_);
  if (!reaped_) ::kill(pid_, SIGKILL);
}

MaybeError ChildProcess::wait() {
  // Wait without reaping first, so that kill() never signals a reused pid.
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT) != 0 &&
         errno == EINTR) {
  }
  // The blocking wait above runs without the lock, so kill() can still get in and end the child.
  // Reaping and setting reaped_ happen together under the lock; a later caller gets the stored
  // result_.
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
