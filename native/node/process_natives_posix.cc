// The host side of the process global: environment, working directory,
// clocks, memory, standard streams and the end of the process.
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "base/text.h"
#include "engine/session.h"
#include "engine/value.h"
#include "node/natives.h"
#include "platform/output.h"
#include "platform/system.h"

extern char** environ;

namespace qv::node {

namespace {

// process.exitCode of the program on the standard streams.
std::atomic<int> exitStatus{0};

// setExitCode(code): the status the process ends with when the program ends
// normally; only a program on the standard streams has one.
JSValue setExitCode(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  int code = 0;
  if (JS_ToInt32(ctx, &code, argv[0])) return JS_EXCEPTION;
  if (!sessionConsole()) exitStatus = code & 0xFF;
  return JS_UNDEFINED;
}

// envGet(name) → the variable's value, or undefined
JSValue envGet(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  std::string name = toStdString(ctx, argv[0]);
  if (JS_HasException(ctx)) return JS_EXCEPTION;
  const char* value = std::getenv(name.c_str());
  return value ? JS_NewString(ctx, value) : JS_UNDEFINED;
}

// envSet(name, value): sets the variable, or with value undefined removes it.
JSValue envSet(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  std::string name = toStdString(ctx, argv[0]);
  if (JS_HasException(ctx)) return JS_EXCEPTION;
  if (name.empty() || name.find('=') != std::string::npos) return JS_UNDEFINED;
  if (JS_IsUndefined(argv[1])) {
    ::unsetenv(name.c_str());
    return JS_UNDEFINED;
  }
  std::string value = toStdString(ctx, argv[1]);
  if (JS_HasException(ctx)) return JS_EXCEPTION;
  ::setenv(name.c_str(), value.c_str(), 1);
  return JS_UNDEFINED;
}

// envNames() → the names of every variable
JSValue envNames(JSContext* ctx, JSValueConst, JSValueConst*) {
  JSValue names = JS_NewArray(ctx);
  uint32_t index = 0;
  for (char** entry = environ; entry && *entry; ++entry) {
    std::string_view text(*entry);
    size_t equals = text.find('=');
    std::string_view name = text.substr(0, equals);
    JS_SetPropertyUint32(ctx, names, index++, JS_NewStringLen(ctx, name.data(), name.size()));
  }
  return names;
}

JSValue cwd(JSContext* ctx, JSValueConst, JSValueConst*) {
  std::string dir(4096, '\0');
  while (!::getcwd(dir.data(), dir.size())) {
    if (errno != ERANGE) return throwSystemError(ctx, errno, "uv_cwd");
    dir.resize(dir.size() * 2);
  }
  return JS_NewString(ctx, dir.c_str());
}

JSValue chdir(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  std::string dir = toStdString(ctx, argv[0]);
  if (JS_HasException(ctx)) return JS_EXCEPTION;
  if (::chdir(dir.c_str()) != 0) return throwSystemError(ctx, errno, "chdir", &dir);
  return JS_UNDEFINED;
}

// hrtime() → nanoseconds of the monotonic clock as a BigInt
JSValue hrtime(JSContext* ctx, JSValueConst, JSValueConst*) {
  auto now = std::chrono::steady_clock::now().time_since_epoch();
  return JS_NewBigUint64(
      ctx,
      static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
}

// The resident set size in bytes, from /proc; 0 when unknown.
int64_t residentBytes() {
  std::ifstream statm("/proc/self/statm");
  int64_t pages = 0, resident = 0;
  if (!(statm >> pages >> resident)) return 0;
  return resident * ::sysconf(_SC_PAGESIZE);
}

// memoryUsage() → [rss, heapTotal, heapUsed, external]
JSValue memoryUsage(JSContext* ctx, JSValueConst, JSValueConst*) {
  JSMemoryUsage usage;
  JS_ComputeMemoryUsage(JS_GetRuntime(ctx), &usage);
  JSValue result = JS_NewArray(ctx);
  JS_SetPropertyUint32(ctx, result, 0, JS_NewInt64(ctx, residentBytes()));
  JS_SetPropertyUint32(ctx, result, 1, JS_NewInt64(ctx, usage.malloc_size));
  JS_SetPropertyUint32(ctx, result, 2, JS_NewInt64(ctx, usage.memory_used_size));
  JS_SetPropertyUint32(ctx, result, 3, JS_NewInt64(ctx, usage.binary_object_size));
  return result;
}

// resourceUsage() → [user CPU µs, system CPU µs, max RSS KiB]
JSValue resourceUsage(JSContext* ctx, JSValueConst, JSValueConst*) {
  struct rusage usage {};
  ::getrusage(RUSAGE_SELF, &usage);
  JSValue result = JS_NewArray(ctx);
  auto micros = [](const timeval& t) { return int64_t{t.tv_sec} * 1000000 + t.tv_usec; };
  JS_SetPropertyUint32(ctx, result, 0, JS_NewInt64(ctx, micros(usage.ru_utime)));
  JS_SetPropertyUint32(ctx, result, 1, JS_NewInt64(ctx, micros(usage.ru_stime)));
  JS_SetPropertyUint32(ctx, result, 2, JS_NewInt64(ctx, usage.ru_maxrss));
  return result;
}

// writeOutput(fd, text or bytes): standard output (1) or error (2), or the
// session's console when it has one.
JSValue writeOutput(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  int fd = 0;
  if (JS_ToInt32(ctx, &fd, argv[0])) return JS_EXCEPTION;
  std::string text;
  if (JS_IsString(argv[1])) {
    text = toStdString(ctx, argv[1]);
    if (JS_HasException(ctx)) return JS_EXCEPTION;
  } else {
    auto bytes = viewBytes(ctx, argv[1]);
    if (!bytes) return JS_EXCEPTION;
    text.assign(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  }
  if (ConsoleSink* sink = sessionConsole()) {
    sink->write(fd == 2, text);
    return JS_UNDEFINED;
  }
  platform::writeStandard(fd == 2 ? stderr : stdout, text);
  return JS_UNDEFINED;
}

// terminal(fd) → [isatty, columns, rows]
JSValue terminal(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  int fd = 0;
  if (JS_ToInt32(ctx, &fd, argv[0])) return JS_EXCEPTION;
  bool tty = ::isatty(fd) == 1 && !(fd != 0 && sessionConsole());
  struct winsize size {};
  if (tty) ::ioctl(fd, TIOCGWINSZ, &size);
  JSValue result = JS_NewArray(ctx);
  JS_SetPropertyUint32(ctx, result, 0, JS_NewBool(ctx, tty));
  JS_SetPropertyUint32(ctx, result, 1, JS_NewInt32(ctx, size.ws_col));
  JS_SetPropertyUint32(ctx, result, 2, JS_NewInt32(ctx, size.ws_row));
  return result;
}

// readInput(size) → up to size bytes of standard input, or null at its end.
// Blocks until some are there.
JSValue readInput(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  int64_t size = 0;
  if (!toClampedInt(ctx, size, argv[0], 1, 1 << 20)) return JS_EXCEPTION;
  std::string buffer(static_cast<size_t>(size), '\0');
  for (;;) {
    ssize_t got = ::read(0, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return throwSystemError(ctx, errno, "read");
    if (got == 0) return JS_NULL;
    return newUint8Array(ctx, std::string_view(buffer.data(), static_cast<size_t>(got)));
  }
}

// exit(code): ends the session. A program on the standard streams ends the
// process with code at once; one whose console is a sink (a test file) ends
// with an uncatchable error that names the code.
JSValue exitProcess(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  int code = 0;
  if (JS_ToInt32(ctx, &code, argv[0])) return JS_EXCEPTION;
  if (!sessionConsole()) {
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(code & 0xFF);
  }
  JsValue error(ctx, JS_NewError(ctx));
  std::string message = "process.exit(" + std::to_string(code) + ") was called";
  JS_SetPropertyStr(ctx, error.get(), "message", JS_NewString(ctx, message.c_str()));
  JS_SetUncatchableError(ctx, error.get());
  return JS_Throw(ctx, error.release());
}

// facts() → the process's fixed facts: [pid, ppid, execPath, platform, arch, uid, gid]
JSValue facts(JSContext* ctx, JSValueConst, JSValueConst*) {
  JSValue result = JS_NewArray(ctx);
  Result<std::string> executable = platform::executablePath();
  std::string execPath = executable ? *executable : "";
  std::string_view arch = platform::archName();
  JS_SetPropertyUint32(ctx, result, 0, JS_NewInt32(ctx, ::getpid()));
  JS_SetPropertyUint32(ctx, result, 1, JS_NewInt32(ctx, ::getppid()));
  JS_SetPropertyUint32(ctx, result, 2, JS_NewString(ctx, execPath.c_str()));
  std::string os(platform::osName());
  JS_SetPropertyUint32(ctx, result, 3, JS_NewString(ctx, os.c_str()));
  JS_SetPropertyUint32(ctx, result, 4,
                       JS_NewString(ctx, arch == "amd64" ? "x64" : std::string(arch).c_str()));
  JS_SetPropertyUint32(ctx, result, 5, JS_NewInt32(ctx, static_cast<int32_t>(::getuid())));
  JS_SetPropertyUint32(ctx, result, 6, JS_NewInt32(ctx, static_cast<int32_t>(::getgid())));
  return result;
}

// commandLine() → this process's arguments, its executable's name first
JSValue commandLine(JSContext* ctx, JSValueConst, JSValueConst*) {
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  JSValue result = JS_NewArray(ctx);
  uint32_t index = 0;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\0', start);
    if (end == std::string::npos) end = text.size();
    std::string argument = toValidUtf8(std::string_view(text).substr(start, end - start));
    JS_SetPropertyUint32(ctx, result, index++,
                         JS_NewStringLen(ctx, argument.data(), argument.size()));
    start = end + 1;
  }
  return result;
}

}  // namespace

int requestedExitStatus() { return exitStatus; }

void bindProcess(JSContext* ctx, JSValueConst natives) {
  bind(ctx, natives, "envGet", 1, envGet);
  bind(ctx, natives, "envSet", 2, envSet);
  bind(ctx, natives, "envNames", 0, envNames);
  bind(ctx, natives, "cwd", 0, cwd);
  bind(ctx, natives, "chdir", 1, chdir);
  bind(ctx, natives, "hrtime", 0, hrtime);
  bind(ctx, natives, "memoryUsage", 0, memoryUsage);
  bind(ctx, natives, "resourceUsage", 0, resourceUsage);
  bind(ctx, natives, "writeOutput", 2, writeOutput);
  bind(ctx, natives, "terminal", 1, terminal);
  bind(ctx, natives, "readInput", 1, readInput);
  bind(ctx, natives, "exit", 1, exitProcess);
  bind(ctx, natives, "facts", 0, facts);
  bind(ctx, natives, "commandLine", 0, commandLine);
  bind(ctx, natives, "setExitCode", 1, setExitCode);
}

}  // namespace qv::node
