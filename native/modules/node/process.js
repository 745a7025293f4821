// node:process — the process global: arguments, environment, exit, clocks,
// memory, the standard streams and the process's events.
((natives, require) => {
  "use strict";
  const EventEmitter = require("events");
  const [pid, ppid, execPath, platform, arch, uid, gid] = natives.facts();
  const nodeVersion = "20.11.1";

  // The script's path as Node's argv[1] has it: the absolute path of the
  // file that `run` (or a watched run's child) was given.
  const scriptPath = () => {
    const line = natives.commandLine();
    let index = line.indexOf("run", 1);
    if (index === 1) {
      index++;
      if (line[index] === "--watch") index++;
    } else if (line[1] === "__run-compiled") {
      index = 2;
    } else {
      return undefined;
    }
    const file = line[index];
    if (file === undefined) return undefined;
    return file.startsWith("/") ? require("path").resolve(file) : require("path").resolve(natives.cwd(), file);
  };

  const env = new Proxy(Object.create(null), {
    get: (_, name) => (typeof name === "string" ? natives.envGet(name) : undefined),
    set: (_, name, value) => {
      if (typeof name === "string") natives.envSet(name, String(value));
      return true;
    },
    has: (_, name) => typeof name === "string" && natives.envGet(name) !== undefined,
    deleteProperty: (_, name) => {
      if (typeof name === "string") natives.envSet(name, undefined);
      return true;
    },
    ownKeys: () => natives.envNames(),
    getOwnPropertyDescriptor: (_, name) => {
      if (typeof name !== "string") return undefined;
      const value = natives.envGet(name);
      if (value === undefined) return undefined;
      return { value, writable: true, enumerable: true, configurable: true };
    },
    defineProperty: (_, name, descriptor) => {
      if (typeof name === "string") natives.envSet(name, String(descriptor.value));
      return true;
    },
  });

  // process.nextTick: the queue runs after each callback of the event loop
  // and whenever the engine's jobs have drained (the session's loop hooks),
  // all of it before the jobs that its callbacks queue.
  const ticks = [];
  let head = 0;
  const runTicks = () => {
    if (head === ticks.length) return false;
    try {
      while (head < ticks.length) {
        const [callback, args] = ticks[head];
        ticks[head++] = undefined;
        callback(...args);
      }
    } finally {
      if (head === ticks.length) ticks.length = head = 0;
    }
    return true;
  };

  const process = new EventEmitter();
  const hrtime = (previous) => {
    const now = natives.hrtime();
    let seconds = Number(now / 1000000000n);
    let nanos = Number(now % 1000000000n);
    if (previous !== undefined) {
      seconds -= previous[0];
      nanos -= previous[1];
      if (nanos < 0) {
        seconds--;
        nanos += 1e9;
      }
    }
    return [seconds, nanos];
  };
  hrtime.bigint = () => natives.hrtime();
  const started = natives.hrtime();

  const memoryUsage = () => {
    const [rss, heapTotal, heapUsed, external] = natives.memoryUsage();
    return { rss, heapTotal, heapUsed, external, arrayBuffers: external };
  };
  memoryUsage.rss = () => natives.memoryUsage()[0];

  let exitCode;
  let exiting = false;
  const codeOf = (code) => {
    if (code === undefined || code === null) return undefined;
    const number = Number(code);
    if (!Number.isInteger(number)) {
      const error = new TypeError(`The "code" argument must be of type number. Received ${typeof code}`);
      error.code = "ERR_INVALID_ARG_TYPE";
      throw error;
    }
    return number;
  };

  const stdStreams = {};
  const stdStream = (fd) => (stdStreams[fd] ??= require("tty")._stdStream(fd));

  Object.assign(process, {
    title: "qv",
    version: `v${nodeVersion}`,
    versions: { node: nodeVersion, qv: QV.version, modules: "115", uv: "1.46.0", zlib: "1.2.13", openssl: "3.0.0" },
    release: { name: "node", lts: "Iron" },
    arch,
    platform,
    pid,
    ppid,
    execPath,
    execArgv: [],
    argv0: "qv",
    env,
    config: { variables: {} },
    features: { inspector: false, debug: false, uv: true, ipv6: true, tls_alpn: false, tls_sni: false, tls_ocsp: false, tls: false, cached_builtins: true, typescript: "transform" },
    moduleLoadList: [],
    allowedNodeEnvironmentFlags: new Set(),
    cwd: () => natives.cwd(),
    chdir: (dir) => natives.chdir(String(dir)),
    umask: () => 0o22,
    getuid: () => uid,
    geteuid: () => uid,
    getgid: () => gid,
    getegid: () => gid,
    getgroups: () => [gid],
    hrtime,
    uptime: () => Number(natives.hrtime() - started) / 1e9,
    memoryUsage,
    cpuUsage: (previous) => {
      const [user, system] = natives.resourceUsage();
      return previous ? { user: user - previous.user, system: system - previous.system } : { user, system };
    },
    resourceUsage: () => {
      const [userCPUTime, systemCPUTime, maxRSS] = natives.resourceUsage();
      return { userCPUTime, systemCPUTime, maxRSS };
    },
    nextTick(callback, ...args) {
      if (typeof callback !== "function") {
        const error = new TypeError(`The "callback" argument must be of type function. Received ${typeof callback}`);
        error.code = "ERR_INVALID_ARG_TYPE";
        throw error;
      }
      ticks.push([callback, args]);
    },
    emitWarning(warning, type, code) {
      if (typeof type === "object" && type !== null) ({ type, code } = type);
      if (typeof warning === "string") {
        warning = Object.assign(new Error(warning), { name: type || "Warning" });
        if (code !== undefined) warning.code = code;
      }
      if (warning.name === "DeprecationWarning" && process.noDeprecation) return;
      queueMicrotask(() => {
        if (process.listenerCount("warning") > 0) return process.emit("warning", warning);
        const prefix = warning.code ? `[${warning.code}] ` : "";
        natives.writeOutput(2, `(qv:${pid}) ${prefix}${warning.name}: ${warning.message}\n`);
      });
    },
    exit(code) {
      const given = codeOf(code);
      if (given !== undefined) exitCode = given;
      emitExit();
      natives.exit(exitCode ?? 0);
    },
    abort() {
      natives.exit(134);
    },
    kill(target, signal) {
      if (target === pid) natives.exit(signal === 0 ? 0 : 143);
      return true;
    },
    binding(name) {
      throw new Error(`No such module: ${name}`);
    },
  });
  Object.defineProperty(process, "exitCode", {
    get: () => exitCode,
    set: (code) => {
      exitCode = codeOf(code);
      natives.setExitCode(exitCode ?? 0);
    },
    enumerable: true,
  });
  let argv;
  Object.defineProperty(process, "argv", {
    get: () => (argv ??= [execPath, scriptPath() ?? execPath, ...QV.args]),
    set: (value) => {
      argv = value;
    },
    enumerable: true,
  });
  for (const [name, fd] of [["stdin", 0], ["stdout", 1], ["stderr", 2]]) {
    Object.defineProperty(process, name, { get: () => stdStream(fd), enumerable: true, configurable: true });
  }
  Object.defineProperty(process, Symbol.toStringTag, { value: "process" });
  const emitExit = () => {
    if (exiting) return;
    exiting = true;
    process.emit("exit", exitCode ?? 0);
  };
  // An error that the program did not catch goes to its handlers, if it has
  // any: a rejection to 'unhandledRejection', else to 'uncaughtException'.
  const uncaught = (error, promise) => {
    if (promise !== undefined && process.listenerCount("unhandledRejection") > 0) {
      process.emit("unhandledRejection", error, promise);
      return true;
    }
    const origin = promise === undefined ? "uncaughtException" : "unhandledRejection";
    process.emit("uncaughtExceptionMonitor", error, origin);
    if (process.listenerCount("uncaughtException") === 0) return false;
    process.emit("uncaughtException", error, origin);
    return true;
  };
  // The program ends with an error: its exit listeners run after the error's
  // report, with status 1, and the process ends with the status they leave.
  const failed = (report) => {
    if (exiting || process.listenerCount("exit") === 0) return;
    natives.writeOutput(2, report);
    exitCode = 1;
    emitExit();
    natives.exit(exitCode);
  };
  natives.setLoopHooks(runTicks, () => process.emit("beforeExit", exitCode ?? 0), emitExit, uncaught, failed);
  // A child forked with a channel finds it where the parent said; the
  // variables are the parent's message to this process alone.
  const channelFd = natives.envGet("NODE_CHANNEL_FD");
  if (channelFd !== undefined) {
    const serialization = natives.envGet("NODE_CHANNEL_SERIALIZATION_MODE") ?? "json";
    natives.envSet("NODE_CHANNEL_FD", undefined);
    natives.envSet("NODE_CHANNEL_SERIALIZATION_MODE", undefined);
    if (serialization === "json") require("ipc_channel")(process, Number(channelFd), { counted: true });
  }
  return process;
});
