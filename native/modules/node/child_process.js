// node:child_process — spawn, exec, execFile and fork, and the Sync forms. The
// Sync forms run a child to its end while the script waits; the asynchronous
// forms stream its output while it runs (the natives' spawnChild); a child
// with an 'ipc' entry (every forked one) has a channel for messages.
((natives, require) => {
  "use strict";
  const { Buffer } = require("buffer");
  const EventEmitter = require("events");
  const { Readable, Writable } = require("stream");
  const signals = require("os").constants.signals;
  const signalNames = Object.fromEntries(Object.entries(signals).map(([name, number]) => [number, name]));
  const codeNames = require("os").constants.errnoNames;

  const codeError = (Kind, code, message) => Object.assign(new Kind(message), { code });
  const invalidStdio = (stdio) => codeError(TypeError, "ERR_INVALID_ARG_VALUE", `The argument 'stdio' is invalid. Received ${require("util").inspect(stdio)}`);
  // The three standard streams of a child as the natives take them: "pipe",
  // "ignore", or the descriptor (as text) that the child gets in the place.
  // A string or bytes in the list stand for input, which only the Sync forms
  // take (through their input option).
  const normalizeStdio = (stdio, sync) => {
    if (stdio === undefined || stdio === null) stdio = "pipe";
    if (typeof stdio === "string") {
      if (!["pipe", "overlapped", "ignore", "inherit"].includes(stdio)) throw invalidStdio(stdio);
      stdio = [stdio, stdio, stdio];
    } else if (!Array.isArray(stdio)) {
      throw invalidStdio(stdio);
    }
    const channels = stdio.filter((mode) => mode === "ipc").length;
    if (channels > 0 && sync) throw codeError(Error, "ERR_IPC_SYNC_FORK", "IPC cannot be used with synchronous forks");
    if (channels > 1) throw codeError(Error, "ERR_IPC_ONE_PIPE", "Child process can have only one IPC pipe");
    // Past the standard streams, the child gets only a channel or a descriptor.
    const extra = stdio.slice(3).map((mode) => (mode === "ipc" ? "ipc" : typeof mode === "number" ? String(Math.trunc(mode)) : typeof mode?.fd === "number" ? String(mode.fd) : "none"));
    while (extra.length > 0 && extra.at(-1) === "none") extra.pop();
    const standard = [0, 1, 2].map((fd) => {
      const mode = stdio[fd];
      if (mode === undefined || mode === null || mode === "pipe" || mode === "overlapped") return "pipe";
      if (typeof mode === "number" && mode < 0) return "pipe";
      if (mode === "ignore") return "ignore";
      if (mode === "inherit") return String(fd);
      if (typeof mode === "number") return String(Math.trunc(mode));
      if (typeof mode === "object" && typeof mode.fd === "number") return String(mode.fd);
      if (mode === "ipc") throw codeError(Error, "ERR_FEATURE_UNAVAILABLE_ON_PLATFORM", "child_process: qv puts the 'ipc' channel only after the standard streams");
      if (typeof mode === "string" || ArrayBuffer.isView(mode)) {
        if (sync) return "pipe";
        throw codeError(TypeError, "ERR_INVALID_SYNC_FORK_INPUT", `Asynchronous forks do not support Buffer, TypedArray, DataView or string input: ${require("util").inspect(mode)}`);
      }
      throw invalidStdio(mode);
    });
    return [...standard, ...extra];
  };
  const envList = (env) => (env === undefined ? undefined : Object.entries(env).filter(([, v]) => v !== undefined).map(([k, v]) => `${k}=${v}`));
  const spawnError = (syscall, file, errno, args) => {
    const code = codeNames[errno] ?? "UNKNOWN";
    const error = new Error(`${syscall} ${file} ${code}`);
    return Object.assign(error, { errno: -errno, code, syscall: `${syscall} ${file}`, path: file, spawnargs: args });
  };
  const decode = (bytes, encoding) => {
    const buffer = Buffer.from(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    return encoding && encoding !== "buffer" ? buffer.toString(encoding) : buffer;
  };
  const shellCommand = (command, options) => {
    const shell = typeof options?.shell === "string" ? options.shell : "/bin/sh";
    return [shell, ["-c", command]];
  };
  // The Sync forms' run: the output kept in memory is bounded by maxBuffer
  // bytes per stream; the child that writes more is killed (ENOBUFS).
  const run = (file, args, options, syscall) => {
    const stdio = normalizeStdio(options.stdio, true);
    let input = options.input;
    if (typeof input === "string") input = Buffer.from(input, options.encoding && options.encoding !== "buffer" ? options.encoding : "utf8");
    const maxBuffer = options.maxBuffer ?? 1024 * 1024;
    const killSignal = typeof options.killSignal === "string" ? signals[options.killSignal] : options.killSignal ?? signals.SIGTERM;
    const result = natives.spawnSync(file, [options.argv0 ?? file, ...args], options.cwd === undefined ? undefined : String(options.cwd), envList(options.env), input ?? null, stdio, options.timeout ?? 0, killSignal, maxBuffer === Infinity ? 0 : maxBuffer);
    if (result.error !== undefined) return { error: spawnError(syscall, file, result.error, args), pid: 0, status: null, signal: null, stdout: null, stderr: null, output: null };
    const stdout = stdio[1] === "pipe" ? decode(result.stdout, options.encoding) : null;
    const stderr = stdio[2] === "pipe" ? decode(result.stderr, options.encoding) : null;
    const out = {
      pid: result.pid,
      output: [null, stdout, stderr],
      stdout,
      stderr,
      status: result.status,
      signal: result.signal ? signalNames[result.signal] : null,
    };
    if (result.timedOut) out.error = spawnError(syscall, file, 110, args);
    else if (result.overflowed) out.error = spawnError(syscall, file, 105, args);
    return out;
  };
  const splitArgs = (args, options) => {
    if (!Array.isArray(args)) return [[], args ?? {}];
    return [args, options ?? {}];
  };

  function spawnSync(file, args, options) {
    [args, options] = splitArgs(args, options);
    if (options.shell) {
      const [shell, shellArgs] = shellCommand([file, ...args].join(" "), options);
      return run(shell, shellArgs, options, "spawnSync");
    }
    return run(file, args, options, "spawnSync");
  }
  const checkResult = (result, command, options) => {
    if (result.error) throw Object.assign(result.error, { status: result.status, signal: result.signal, output: result.output, stdout: result.stdout, stderr: result.stderr, pid: result.pid });
    if (result.status !== 0) {
      let message = `Command failed: ${command}`;
      const stderr = result.stderr?.toString() ?? "";
      if (stderr.length > 0) message += `\n${stderr}`;
      const error = new Error(message);
      Object.assign(error, { status: result.status, signal: result.signal, output: result.output, pid: result.pid, stdout: result.stdout, stderr: result.stderr });
      throw error;
    }
    return result.stdout;
  };
  function execFileSync(file, args, options) {
    [args, options] = splitArgs(args, options);
    const result = spawnSync(file, args, { stdio: ["pipe", "pipe", "inherit"], ...options });
    if (result.stderr && normalizeStdio(options.stdio)[2] === "pipe" && !options.stdio) globalThis.process.stderr.write(result.stderr);
    return checkResult(result, [file, ...args].join(" "), options);
  }
  function execSync(command, options = {}) {
    const [shell, shellArgs] = shellCommand(command, options);
    const result = run(shell, shellArgs, { stdio: ["pipe", "pipe", "pipe"], ...options }, "spawnSync");
    if (result.stderr && !options.stdio) globalThis.process.stderr.write(result.stderr);
    return checkResult(result, command, options);
  }

  const unknownSignal = (signal) => Object.assign(new TypeError(`Unknown signal: ${signal}`), { code: "ERR_UNKNOWN_SIGNAL" });
  const signalNumber = (signal) => {
    if (signal === undefined) return signals.SIGTERM;
    const number = typeof signal === "number" ? signal : signals[signal];
    if (number === undefined) throw unknownSignal(signal);
    return number;
  };

  // A running child: its output streams as it comes, its input as it is
  // written, and 'exit' then 'close' once it ended and its streams closed.
  class ChildProcess extends EventEmitter {
    constructor() {
      super();
      this.pid = undefined;
      this.exitCode = null;
      this.signalCode = null;
      this.killed = false;
      this.connected = false;
      this.stdin = null;
      this.stdout = null;
      this.stderr = null;
      this.stdio = [null, null, null];
      this._id = undefined;
    }
    kill(signal) {
      const number = signalNumber(signal);
      if (this._id === undefined || this.exitCode !== null || this.signalCode !== null) return false;
      const error = natives.childKill(this._id, number);
      if (error !== 0) return false;
      this.killed = true;
      return true;
    }
    ref() {
      if (this._id !== undefined) natives.childRef(this._id, true);
    }
    unref() {
      if (this._id !== undefined) natives.childRef(this._id, false);
    }
    [Symbol.dispose]() {
      if (!this.killed) this.kill();
    }
  }

  // The path of the program that file names: a path, or a name found on the
  // search path; undefined when there is none to run.
  const programPath = (file, env) => {
    const fs = require("fs");
    const executable = (path) => {
      try {
        fs.accessSync(path, fs.constants.X_OK);
        return !fs.statSync(path).isDirectory();
      } catch {
        return false;
      }
    };
    if (file.includes("/")) return executable(file) ? file : undefined;
    const search = (env ?? globalThis.process.env).PATH ?? "/usr/bin:/bin";
    return search.split(":").map((dir) => `${dir || "."}/${file}`).find(executable);
  };

  const failToStart = (child, file, args, errno, withChannel) => {
    if (withChannel) child.connected = true;
    globalThis.process.nextTick(() => {
      child.exitCode = -errno;
      child.emit("error", spawnError("spawn", file, errno, args));
      child.connected = false;
      setImmediate(() => {
        child.emit("close", -errno, null);
        if (withChannel) child.emit("disconnect");
      });
    });
    return child;
  };
  // The environment of a child with a channel: where to find it, and how
  // messages are written.
  const channelEnv = (env, stdio) => {
    const list = envList(env ?? globalThis.process.env);
    list.push(`NODE_CHANNEL_FD=${stdio.indexOf("ipc")}`, "NODE_CHANNEL_SERIALIZATION_MODE=json");
    return list;
  };

  function spawn(file, args, options) {
    [args, options] = splitArgs(args, options);
    if (options.shell) {
      const command = [file, ...args].join(" ");
      [file, args] = shellCommand(command, options);
    }
    const child = new ChildProcess();
    child.spawnfile = file;
    child.spawnargs = [file, ...args];
    const stdio = normalizeStdio(options.stdio);
    const withChannel = stdio.includes("ipc");
    if (withChannel && options.serialization !== undefined && options.serialization !== "json") {
      if (options.serialization !== "advanced") throw codeError(TypeError, "ERR_INVALID_ARG_VALUE", `The property 'options.serialization' must be one of: undefined, 'json', 'advanced'. Received ${require("util").inspect(options.serialization)}`);
      throw codeError(Error, "ERR_FEATURE_UNAVAILABLE_ON_PLATFORM", "child_process: qv's channel carries JSON messages only (serialization 'advanced' is not available)");
    }
    const path = programPath(file, options.env);
    if (path === undefined) return failToStart(child, file, args, 2, withChannel);
    const streams = { 1: null, 2: null };
    let exited = false;
    let openStreams = 0;
    let catchUp = null;
    const maybeClose = () => {
      if (exited && openStreams === 0) child.emit("close", child.exitCode, child.signalCode);
    };
    const onEvent = (kind, a, b) => {
      if (kind !== 3) {
        const stream = streams[kind];
        if (a === null) stream.push(null);
        else stream.push(Buffer.from(a.buffer, a.byteOffset, a.byteLength));
        return;
      }
      // What an ended child sent before it ended comes first: 'exit' waits
      // until the channel emitted what is readable now, and its end when
      // that was read too (a child's end closes with it, unless a process
      // it started holds it).
      if (catchUp !== null) {
        const exit = () => onEvent(kind, a, b);
        catchUp(exit);
        catchUp = null;
        return;
      }
      exited = true;
      child.exitCode = a;
      child.signalCode = a === null ? signalNames[b] ?? null : null;
      child.emit("exit", child.exitCode, child.signalCode);
      // Output that nobody reads is let go, so that the streams can end.
      for (const stream of [child.stdout, child.stderr]) {
        if (stream && !stream.destroyed && stream.listenerCount("data") === 0 && stream.listenerCount("readable") === 0) stream.resume();
      }
      maybeClose();
    };
    const cwd = options.cwd === undefined || options.cwd === null ? undefined : String(options.cwd);
    const env = withChannel ? channelEnv(options.env, stdio) : envList(options.env);
    const started = natives.spawnChild(path, [options.argv0 ?? file, ...args], cwd, env, stdio, onEvent);
    if (started.error !== undefined) return failToStart(child, file, args, started.error, withChannel);
    child._id = started.id;
    child.pid = started.pid;
    if (withChannel) {
      // 'close' waits for the channel's end as well.
      openStreams++;
      const onEnd = () => {
        openStreams--;
        maybeClose();
      };
      catchUp = require("ipc_channel")(child, started.channelFd, { onEnd });
    }
    if (stdio[0] === "pipe") {
      child.stdin = new Writable({
        write(chunk, encoding, callback) {
          natives.childWrite(started.id, typeof chunk === "string" ? Buffer.from(chunk, encoding) : chunk);
          callback();
        },
        final(callback) {
          natives.childEndInput(started.id);
          callback();
        },
        destroy(error, callback) {
          natives.childEndInput(started.id);
          callback(error);
        },
      });
    }
    for (const fd of [1, 2]) {
      if (stdio[fd] !== "pipe") continue;
      const stream = new Readable({ read() {} });
      streams[fd] = stream;
      openStreams++;
      stream.on("close", () => {
        openStreams--;
        maybeClose();
      });
    }
    child.stdout = streams[1];
    child.stderr = streams[2];
    child.stdio = [child.stdin, child.stdout, child.stderr, ...stdio.slice(3).map(() => null)];
    globalThis.process.nextTick(() => child.emit("spawn"));
    return child;
  }

  // exec and execFile: the child's output gathered for the callback, as text
  // under a known encoding (utf8 by default), else as Buffers. Each stream
  // keeps at most maxBuffer bytes (characters under an encoding); one that
  // passes it ends the run: the child is killed, the callback gets what was
  // kept and a RangeError.
  const collect = (child, command, options, callback) => {
    const given = options.encoding ?? "utf8";
    const encoding = given !== "buffer" && Buffer.isEncoding(given) ? given : null;
    const maxBuffer = options.maxBuffer ?? 1024 * 1024;
    const kept = { stdout: [], stderr: [] };
    let failure = null;
    let killed = false;
    let finished = false;
    const joined = (chunks) => (encoding ? chunks.join("") : Buffer.concat(chunks));
    const finish = (code, signal) => {
      if (finished) return;
      finished = true;
      clearTimeout(timer);
      if (!callback) return;
      const stdout = joined(kept.stdout);
      const stderr = joined(kept.stderr);
      if (!failure && code === 0 && signal === null) return callback(null, stdout, stderr);
      failure ??= Object.assign(new Error(`Command failed: ${command}\n${stderr}`), { code, killed: child.killed || killed, signal });
      failure.cmd = command;
      callback(failure, stdout, stderr);
    };
    const kill = () => {
      child.stdout?.destroy();
      child.stderr?.destroy();
      killed = true;
      try {
        child.kill(options.killSignal);
      } catch (error) {
        failure = error;
        finish();
      }
    };
    for (const name of ["stdout", "stderr"]) {
      const stream = child[name];
      if (!stream) continue;
      if (encoding) stream.setEncoding(encoding);
      let length = 0;
      stream.on("data", (chunk) => {
        length += chunk.length;
        if (length <= maxBuffer) return kept[name].push(chunk);
        kept[name].push(chunk.slice(0, maxBuffer - (length - chunk.length)));
        failure = codeError(RangeError, "ERR_CHILD_PROCESS_STDIO_MAXBUFFER", `${name} maxBuffer length exceeded`);
        kill();
      });
    }
    const timer = options.timeout > 0 ? setTimeout(kill, options.timeout) : undefined;
    child.on("close", finish);
    child.on("error", (error) => {
      failure = error;
      child.stdout?.destroy();
      child.stderr?.destroy();
      finish();
    });
    return child;
  };
  function execFile(file, args, options, callback) {
    if (typeof args === "function") {
      callback = args;
      args = [];
      options = {};
    } else if (typeof options === "function") {
      callback = options;
      if (!Array.isArray(args)) {
        options = args ?? {};
        args = [];
      } else {
        options = {};
      }
    }
    [args, options] = splitArgs(args, options);
    return collect(spawn(file, args, options), [file, ...args].join(" "), options, callback);
  }
  function exec(command, options, callback) {
    if (typeof options === "function") {
      callback = options;
      options = {};
    }
    options ??= {};
    const [shell, shellArgs] = shellCommand(command, options);
    return collect(spawn(shell, shellArgs, options), command, options, callback);
  }
  const promisified = Symbol.for("nodejs.util.promisify.custom");
  exec[promisified] = (command, options) =>
    new Promise((resolve, reject) => exec(command, options, (error, stdout, stderr) => (error ? reject(Object.assign(error, { stdout, stderr })) : resolve({ stdout, stderr }))));
  execFile[promisified] = (file, args, options) =>
    new Promise((resolve, reject) => execFile(file, args, options, (error, stdout, stderr) => (error ? reject(Object.assign(error, { stdout, stderr })) : resolve({ stdout, stderr }))));
  // fork: a qv child running modulePath, with a channel to this process.
  function fork(modulePath, args, options) {
    if (modulePath instanceof URL) modulePath = require("url").fileURLToPath(modulePath);
    else if (Buffer.isBuffer(modulePath)) modulePath = modulePath.toString();
    if (typeof modulePath !== "string") {
      const shown = modulePath === null || modulePath === undefined ? String(modulePath) : `type ${typeof modulePath} (${String(modulePath)})`;
      throw codeError(TypeError, "ERR_INVALID_ARG_TYPE", `The "modulePath" argument must be of type string or an instance of Buffer or URL. Received ${shown}`);
    }
    if (!Array.isArray(args)) {
      options = args;
      args = [];
    }
    options = { ...options };
    if (options.execArgv !== undefined && options.execArgv.length > 0) {
      throw codeError(Error, "ERR_FEATURE_UNAVAILABLE_ON_PLATFORM", "child_process.fork: qv takes no execArgv (the runtime's own flags)");
    }
    let stdio = options.stdio ?? (options.silent ? "pipe" : "inherit");
    if (typeof stdio === "string") stdio = [stdio, stdio, stdio, "ipc"];
    else if (!stdio.includes("ipc")) throw codeError(Error, "ERR_CHILD_PROCESS_IPC_REQUIRED", "Forked processes must have an IPC channel, missing value 'ipc' in options.stdio");
    const execPath = options.execPath ?? globalThis.process.execPath;
    return spawn(execPath, ["run", modulePath, ...args], { ...options, stdio, shell: false });
  }
  return { spawn, spawnSync, exec, execSync, execFile, execFileSync, fork, ChildProcess };
});
