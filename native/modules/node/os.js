// node:os — facts about the operating system and machine, read from /proc
// and the process's environment.
((natives, require) => {
  "use strict";
  const fs = require("fs");
  const read = (path) => {
    try {
      return fs.readFileSync(path, "utf8");
    } catch {
      return "";
    }
  };
  const signals = { SIGHUP: 1, SIGINT: 2, SIGQUIT: 3, SIGILL: 4, SIGTRAP: 5, SIGABRT: 6, SIGIOT: 6, SIGBUS: 7, SIGFPE: 8, SIGKILL: 9, SIGUSR1: 10, SIGSEGV: 11, SIGUSR2: 12, SIGPIPE: 13, SIGALRM: 14, SIGTERM: 15, SIGCHLD: 17, SIGSTKFLT: 16, SIGCONT: 18, SIGSTOP: 19, SIGTSTP: 20, SIGTTIN: 21, SIGTTOU: 22, SIGURG: 23, SIGXCPU: 24, SIGXFSZ: 25, SIGVTALRM: 26, SIGPROF: 27, SIGWINCH: 28, SIGIO: 29, SIGPOLL: 29, SIGPWR: 30, SIGSYS: 31 };
  const errno = { E2BIG: 7, EACCES: 13, EADDRINUSE: 98, EADDRNOTAVAIL: 99, EAGAIN: 11, EBADF: 9, EBUSY: 16, ECHILD: 10, ECONNREFUSED: 111, ECONNRESET: 104, EEXIST: 17, EINTR: 4, EINVAL: 22, EIO: 5, EISDIR: 21, ELOOP: 40, EMFILE: 24, ENAMETOOLONG: 36, ENFILE: 23, ENOBUFS: 105, ENODEV: 19, ENOENT: 2, ENOMEM: 12, ENOSPC: 28, ENOSYS: 38, ENOTDIR: 20, ENOTEMPTY: 39, EPERM: 1, EPIPE: 32, EROFS: 30, ESPIPE: 29, ESRCH: 3, ETIMEDOUT: 110, EXDEV: 18 };
  const cpus = () => {
    const info = read("/proc/cpuinfo");
    const models = [...info.matchAll(/^model name\s*:\s*(.*)$/gm)].map((m) => m[1]);
    const speeds = [...info.matchAll(/^cpu MHz\s*:\s*(.*)$/gm)].map((m) => Math.floor(Number(m[1])));
    const stat = read("/proc/stat").split("\n").filter((l) => /^cpu\d/.test(l));
    return stat.map((line, i) => {
      const [user, nice, sys, idle, irq] = line.trim().split(/\s+/).slice(1).map((n) => Number(n) * 10);
      return { model: models[i] ?? "unknown", speed: speeds[i] ?? 0, times: { user, nice, sys, idle, irq } };
    });
  };
  const meminfo = (field) => Number(read("/proc/meminfo").match(new RegExp(`^${field}:\\s*(\\d+)`, "m"))?.[1] ?? 0) * 1024;
  const hostname = () => read("/proc/sys/kernel/hostname").trim() || "localhost";
  const os = {
    EOL: "\n",
    devNull: "/dev/null",
    arch: () => globalThis.process.arch,
    platform: () => globalThis.process.platform,
    type: () => "Linux",
    release: () => read("/proc/sys/kernel/osrelease").trim(),
    version: () => read("/proc/sys/kernel/version").trim(),
    machine: () => "x86_64",
    hostname,
    homedir: () => natives.envGet("HOME") ?? "/",
    tmpdir: () => {
      const dir = natives.envGet("TMPDIR") || natives.envGet("TMP") || natives.envGet("TEMP") || "/tmp";
      return dir.length > 1 && dir.endsWith("/") ? dir.slice(0, -1) : dir;
    },
    endianness: () => "LE",
    uptime: () => Number(read("/proc/uptime").split(" ")[0]) || 0,
    loadavg: () => read("/proc/loadavg").split(" ").slice(0, 3).map(Number),
    totalmem: () => meminfo("MemTotal"),
    freemem: () => meminfo("MemAvailable"),
    availableParallelism: () => Math.max(cpus().length, 1),
    cpus,
    networkInterfaces: () => ({}),
    userInfo: () => {
      const uid = globalThis.process.getuid();
      const line = read("/etc/passwd").split("\n").find((l) => l.split(":")[2] === String(uid));
      const [username, , , gid, , homedir, shell] = line?.split(":") ?? [natives.envGet("USER") ?? "", "", "", String(globalThis.process.getgid()), "", natives.envGet("HOME") ?? "", natives.envGet("SHELL") ?? null];
      return { uid, gid: Number(gid), username, homedir, shell };
    },
    getPriority: () => 0,
    setPriority: () => {},
    constants: { signals, errno, priority: { PRIORITY_LOW: 19, PRIORITY_BELOW_NORMAL: 10, PRIORITY_NORMAL: 0, PRIORITY_ABOVE_NORMAL: -7, PRIORITY_HIGH: -14, PRIORITY_HIGHEST: -20 }, UV_UDP_REUSEADDR: 4, dlopen: {} },
  };
  os.constants.errnoNames = Object.fromEntries(Object.entries(errno).map(([k, v]) => [v, k]));
  Object.defineProperty(os.constants, "errnoNames", { enumerable: false });
  return os;
});
