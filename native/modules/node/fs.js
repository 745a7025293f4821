// node:fs and node:fs/promises — the everyday file calls in their sync,
// callback and promise forms, and file streams; failures are Node's error
// objects (code, errno, syscall, path).
((natives, require) => {
  "use strict";
  const { Buffer } = require("buffer");
  const pathModule = require("path");

  const O = { O_RDONLY: 0, O_WRONLY: 1, O_RDWR: 2, O_CREAT: 64, O_EXCL: 128, O_NOCTTY: 256, O_TRUNC: 512, O_APPEND: 1024, O_DIRECTORY: 65536, O_NOATIME: 262144, O_NOFOLLOW: 131072, O_SYNC: 1052672, O_DSYNC: 4096, O_DIRECT: 16384, O_NONBLOCK: 2048 };
  const constants = {
    UV_FS_SYMLINK_DIR: 1, UV_FS_SYMLINK_JUNCTION: 2, ...O,
    S_IFMT: 61440, S_IFREG: 32768, S_IFDIR: 16384, S_IFCHR: 8192, S_IFBLK: 24576, S_IFIFO: 4096, S_IFLNK: 40960, S_IFSOCK: 49152,
    S_IRWXU: 448, S_IRUSR: 256, S_IWUSR: 128, S_IXUSR: 64, S_IRWXG: 56, S_IRGRP: 32, S_IWGRP: 16, S_IXGRP: 8, S_IRWXO: 7, S_IROTH: 4, S_IWOTH: 2, S_IXOTH: 1,
    F_OK: 0, R_OK: 4, W_OK: 2, X_OK: 1, UV_FS_COPYFILE_EXCL: 1, COPYFILE_EXCL: 1, UV_FS_COPYFILE_FICLONE: 2, COPYFILE_FICLONE: 2, UV_FS_COPYFILE_FICLONE_FORCE: 4, COPYFILE_FICLONE_FORCE: 4,
  };
  const flagTable = {
    r: O.O_RDONLY, rs: O.O_RDONLY | O.O_SYNC, sr: O.O_RDONLY | O.O_SYNC, "r+": O.O_RDWR, "rs+": O.O_RDWR | O.O_SYNC, "sr+": O.O_RDWR | O.O_SYNC,
    w: O.O_TRUNC | O.O_CREAT | O.O_WRONLY, wx: O.O_TRUNC | O.O_CREAT | O.O_WRONLY | O.O_EXCL, xw: O.O_TRUNC | O.O_CREAT | O.O_WRONLY | O.O_EXCL,
    "w+": O.O_TRUNC | O.O_CREAT | O.O_RDWR, "wx+": O.O_TRUNC | O.O_CREAT | O.O_RDWR | O.O_EXCL, "xw+": O.O_TRUNC | O.O_CREAT | O.O_RDWR | O.O_EXCL,
    a: O.O_APPEND | O.O_CREAT | O.O_WRONLY, ax: O.O_APPEND | O.O_CREAT | O.O_WRONLY | O.O_EXCL, xa: O.O_APPEND | O.O_CREAT | O.O_WRONLY | O.O_EXCL, as: O.O_APPEND | O.O_CREAT | O.O_WRONLY | O.O_SYNC, sa: O.O_APPEND | O.O_CREAT | O.O_WRONLY | O.O_SYNC,
    "a+": O.O_APPEND | O.O_CREAT | O.O_RDWR, "ax+": O.O_APPEND | O.O_CREAT | O.O_RDWR | O.O_EXCL, "xa+": O.O_APPEND | O.O_CREAT | O.O_RDWR | O.O_EXCL, "as+": O.O_APPEND | O.O_CREAT | O.O_RDWR | O.O_SYNC, "sa+": O.O_APPEND | O.O_CREAT | O.O_RDWR | O.O_SYNC,
  };

  const codeError = (Kind, code, message) => Object.assign(new Kind(message), { code });
  const describe = (value) => {
    if (value === null || value === undefined) return ` Received ${value}`;
    if (typeof value === "function") return ` Received function ${value.name}`;
    if (typeof value === "object") return value.constructor?.name ? ` Received an instance of ${value.constructor.name}` : ` Received ${String(value)}`;
    let shown = String(value);
    if (shown.length > 28) shown = shown.slice(0, 25) + "...";
    if (typeof value === "string") shown = `'${shown}'`;
    return ` Received type ${typeof value} (${shown})`;
  };
  const inspectShort = (value) => require("util").inspect(value);

  // A path argument as a string: strings, Buffers and file: URLs.
  const toPath = (path, name = "path") => {
    if (typeof path === "string") {
      if (path.includes("\u0000")) throw codeError(TypeError, "ERR_INVALID_ARG_VALUE", `The argument '${name}' must be a string, Uint8Array, or URL without null bytes. Received ${inspectShort(path)}`);
      return path;
    }
    if (path instanceof Uint8Array) return toPath(Buffer.from(path.buffer, path.byteOffset, path.byteLength).toString(), name);
    if (path !== null && typeof path === "object" && path.href !== undefined && path.protocol !== undefined) {
      if (path.protocol !== "file:") throw codeError(TypeError, "ERR_INVALID_URL_SCHEME", "The URL must be of scheme file");
      return toPath(require("url").fileURLToPath(path), name);
    }
    throw codeError(TypeError, "ERR_INVALID_ARG_TYPE", `The "${name}" argument must be of type string or an instance of Buffer or URL.${describe(path)}`);
  };
  const toFlags = (flags, fallback) => {
    if (flags === undefined || flags === null) return fallback;
    if (typeof flags === "number") return flags;
    const number = flagTable[flags];
    if (number === undefined) throw codeError(TypeError, "ERR_INVALID_ARG_VALUE", `The argument 'flags' is invalid. Received ${inspectShort(flags)}`);
    return number;
  };
  const toMode = (mode, fallback) => {
    if (mode === undefined || mode === null) return fallback;
    if (typeof mode === "string") return Number.parseInt(mode, 8);
    return mode;
  };
  const toFd = (fd) => {
    if (!Number.isInteger(fd)) throw codeError(TypeError, "ERR_INVALID_ARG_TYPE", `The "fd" argument must be of type number.${describe(fd)}`);
    if (fd < 0 || fd > 2147483647) throw codeError(RangeError, "ERR_OUT_OF_RANGE", `The value of "fd" is out of range. It must be >= 0 && <= 2147483647. Received ${fd}`);
    return fd;
  };
  const options = (value, defaults) => {
    if (value === undefined || value === null || typeof value === "function") return defaults;
    if (typeof value === "string") return { ...defaults, encoding: value };
    if (typeof value !== "object") throw codeError(TypeError, "ERR_INVALID_ARG_TYPE", `The "options" argument must be one of type string or an instance of Object.${describe(value)}`);
    return { ...defaults, ...value };
  };
  const checkEncoding = (encoding) => {
    if (encoding && encoding !== "buffer" && !Buffer.isEncoding(encoding)) throw codeError(TypeError, "ERR_INVALID_ARG_VALUE", `The argument 'encoding' is invalid encoding. Received ${inspectShort(encoding)}`);
  };
  const asBuffer = (bytes) => Buffer.from(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const dataBytes = (data, encoding) => {
    if (typeof data === "string") return Buffer.from(data, encoding ?? "utf8");
    if (ArrayBuffer.isView(data)) return new Uint8Array(data.buffer, data.byteOffset, data.byteLength);
    throw codeError(TypeError, "ERR_INVALID_ARG_TYPE", `The "data" argument must be of type string or an instance of Buffer, TypedArray, or DataView.${describe(data)}`);
  };

  class Stats {
    constructor(fields) {
      [this.dev, this.mode, this.nlink, this.uid, this.gid, this.rdev, this.blksize, this.ino, this.size, this.blocks, this.atimeMs, this.mtimeMs, this.ctimeMs, this.birthtimeMs] = fields;
      this.atime = new Date(this.atimeMs);
      this.mtime = new Date(this.mtimeMs);
      this.ctime = new Date(this.ctimeMs);
      this.birthtime = new Date(this.birthtimeMs);
    }
    isFile() {
      return (this.mode & constants.S_IFMT) === constants.S_IFREG;
    }
    isDirectory() {
      return (this.mode & constants.S_IFMT) === constants.S_IFDIR;
    }
    isSymbolicLink() {
      return (this.mode & constants.S_IFMT) === constants.S_IFLNK;
    }
    isFIFO() {
      return (this.mode & constants.S_IFMT) === constants.S_IFIFO;
    }
    isSocket() {
      return (this.mode & constants.S_IFMT) === constants.S_IFSOCK;
    }
    isCharacterDevice() {
      return (this.mode & constants.S_IFMT) === constants.S_IFCHR;
    }
    isBlockDevice() {
      return (this.mode & constants.S_IFMT) === constants.S_IFBLK;
    }
  }
  const bigintStats = (stats) => {
    for (const key of ["dev", "mode", "nlink", "uid", "gid", "rdev", "blksize", "ino", "size", "blocks"]) stats[key] = BigInt(stats[key]);
    for (const key of ["atime", "mtime", "ctime", "birthtime"]) {
      const ms = stats[`${key}Ms`];
      stats[`${key}Ms`] = BigInt(Math.floor(ms));
      stats[`${key}Ns`] = BigInt(Math.floor(ms)) * 1000000n;
    }
    const mode = Number(stats.mode);
    for (const method of ["isFile", "isDirectory", "isSymbolicLink", "isFIFO", "isSocket", "isCharacterDevice", "isBlockDevice"]) {
      stats[method] = () => Stats.prototype[method].call({ mode });
    }
    return stats;
  };

  // Directory entry kinds as the host numbers them.
  const KIND = { FILE: 1, DIR: 2, LINK: 3, FIFO: 4, SOCKET: 5, CHAR: 6, BLOCK: 7 };
  class Dirent {
    constructor(name, kind, parentPath) {
      this.name = name;
      this.parentPath = parentPath;
      this.path = parentPath;
      this[kindSymbol] = kind;
    }
    isFile() {
      return this[kindSymbol] === KIND.FILE;
    }
    isDirectory() {
      return this[kindSymbol] === KIND.DIR;
    }
    isSymbolicLink() {
      return this[kindSymbol] === KIND.LINK;
    }
    isFIFO() {
      return this[kindSymbol] === KIND.FIFO;
    }
    isSocket() {
      return this[kindSymbol] === KIND.SOCKET;
    }
    isCharacterDevice() {
      return this[kindSymbol] === KIND.CHAR;
    }
    isBlockDevice() {
      return this[kindSymbol] === KIND.BLOCK;
    }
  }
  const kindSymbol = Symbol("type");

  const fs = {};
  Object.assign(fs, {
    constants,
    F_OK: 0,
    R_OK: 4,
    W_OK: 2,
    X_OK: 1,
    Stats,
    Dirent,
    existsSync(path) {
      try {
        return natives.exists(toPath(path));
      } catch {
        return false;
      }
    },
    accessSync(path, mode = constants.F_OK) {
      natives.access(toPath(path), mode);
    },
    readFileSync(path, opts) {
      // The everyday call, a path and "utf8", skips the general option handling.
      if ((opts === "utf8" || opts === "utf-8") && typeof path === "string") {
        const text = natives.readFile(path, true);
        if (text !== null) return text;
        toPath(path);  // Node's error for the NUL byte that the natives refused
      }
      const { encoding, flag } = options(opts, { encoding: null, flag: "r" });
      checkEncoding(encoding);
      let bytes;
      if (typeof path === "number") {
        bytes = readAllFd(toFd(path));
      } else {
        const file = toPath(path);
        if (toFlags(flag, 0) !== 0) {
          const fd = natives.open(file, toFlags(flag, 0), 0o666);
          try {
            bytes = readAllFd(fd);
          } finally {
            natives.close(fd);
          }
        } else if (encoding === "utf8" || encoding === "utf-8") {
          return natives.readFile(file, true);
        } else {
          bytes = natives.readFile(file, false);
        }
      }
      const buffer = asBuffer(bytes);
      return encoding && encoding !== "buffer" ? buffer.toString(encoding) : buffer;
    },
    writeFileSync(path, data, opts) {
      const { encoding, mode, flag } = options(opts, { encoding: "utf8", mode: 0o666, flag: "w" });
      const bytes = dataBytes(data, encoding);
      if (typeof path === "number") return writeAllFd(toFd(path), bytes);
      natives.writeFile(toPath(path), bytes, toFlags(flag, flagTable.w), toMode(mode, 0o666));
    },
    appendFileSync(path, data, opts) {
      const { encoding, mode, flag } = options(opts, { encoding: "utf8", mode: 0o666, flag: "a" });
      const bytes = dataBytes(data, encoding);
      if (typeof path === "number") return writeAllFd(toFd(path), bytes);
      natives.writeFile(toPath(path), bytes, toFlags(flag, flagTable.a), toMode(mode, 0o666));
    },
    statSync(path, opts) {
      const { throwIfNoEntry, bigint } = options(opts, { throwIfNoEntry: true, bigint: false });
      const fields = natives.stat(toPath(path), true, throwIfNoEntry);
      if (fields === undefined) return undefined;
      return bigint ? bigintStats(new Stats(fields)) : new Stats(fields);
    },
    lstatSync(path, opts) {
      const { throwIfNoEntry, bigint } = options(opts, { throwIfNoEntry: true, bigint: false });
      const fields = natives.stat(toPath(path), false, throwIfNoEntry);
      if (fields === undefined) return undefined;
      return bigint ? bigintStats(new Stats(fields)) : new Stats(fields);
    },
    fstatSync(fd, opts) {
      const stats = new Stats(natives.fstat(toFd(fd)));
      return options(opts, {}).bigint ? bigintStats(stats) : stats;
    },
    readdirSync(path, opts) {
      const { withFileTypes, recursive, encoding } = options(opts, { withFileTypes: false, recursive: false, encoding: "utf8" });
      const dir = toPath(path);
      const results = [];
      const walk = (directory, prefix) => {
        const [names, kinds] = natives.readdir(directory);
        for (let i = 0; i < names.length; i++) {
          const name = names[i];
          if (withFileTypes) results.push(new Dirent(name, kinds[i], directory));
          else results.push(prefix ? `${prefix}/${name}` : name);
          if (recursive && kinds[i] === KIND.DIR) walk(`${directory}/${name}`, prefix ? `${prefix}/${name}` : name);
        }
      };
      walk(dir, "");
      if (encoding === "buffer" && !withFileTypes) return results.map((name) => Buffer.from(name));
      return results;
    },
    mkdirSync(path, opts) {
      const { recursive, mode } = typeof opts === "number" || typeof opts === "string" ? { recursive: false, mode: opts } : options(opts, { recursive: false, mode: 0o777 });
      const dir = toPath(path);
      if (!recursive) return void natives.mkdir(dir, toMode(mode, 0o777));
      try {
        return makeParents(pathModule.resolve(dir), toMode(mode, 0o777));
      } catch (error) {
        if (error.code === "EEXIST" || error.code === "ENOTDIR") throw systemError("ENOTDIR", 20, "mkdir", dir, "not a directory");
        throw error;
      }
    },
    mkdtempSync(prefix) {
      return natives.mkdtemp(toPath(prefix, "prefix"));
    },
    rmdirSync(path, opts) {
      const dir = toPath(path);
      if (options(opts, {}).recursive) return removeTree(dir, true);
      natives.rmdir(dir);
    },
    rmSync(path, opts) {
      const { recursive, force } = options(opts, { recursive: false, force: false });
      const file = toPath(path);
      const fields = natives.stat(file, false, !force);
      if (fields === undefined) return;
      if ((fields[1] & constants.S_IFMT) === constants.S_IFDIR) {
        if (!recursive) {
          const error = new Error(`Path is a directory: rm returned EISDIR (is a directory) ${file}`);
          Object.assign(error, { code: "ERR_FS_EISDIR", errno: 21, syscall: "rm", path: file });
          error.name = "SystemError";
          throw error;
        }
        return removeTree(file, force);
      }
      natives.unlink(file);
    },
    unlinkSync(path) {
      natives.unlink(toPath(path));
    },
    renameSync(from, to) {
      natives.rename(toPath(from, "oldPath"), toPath(to, "newPath"));
    },
    copyFileSync(from, to, mode = 0) {
      natives.copyFile(toPath(from, "src"), toPath(to, "dest"), (mode & constants.COPYFILE_EXCL) !== 0);
    },
    cpSync(from, to, opts) {
      const { recursive, force, errorOnExist, filter } = options(opts, { recursive: false, force: true, errorOnExist: false });
      copyTree(toPath(from, "src"), toPath(to, "dest"), recursive, force, errorOnExist, filter);
    },
    symlinkSync(target, path) {
      natives.symlink(toPath(target, "target"), toPath(path));
    },
    linkSync(existing, path) {
      natives.link(toPath(existing, "existingPath"), toPath(path, "newPath"));
    },
    readlinkSync(path, opts) {
      const target = natives.readlink(toPath(path));
      return options(opts, {}).encoding === "buffer" ? Buffer.from(target) : target;
    },
    realpathSync(path) {
      const file = toPath(path);
      try {
        return natives.realpath(file);
      } catch (error) {
        // Node resolves links itself, so a missing part is found by lstat.
        if (error.code === "ENOENT" || error.code === "ENOTDIR") throw systemError(error.code, -error.errno, "lstat", file, error.code === "ENOENT" ? "no such file or directory" : "not a directory");
        throw error;
      }
    },
    chmodSync(path, mode) {
      natives.chmod(toPath(path), toMode(mode, 0));
    },
    lchmodSync() {},
    chownSync() {},
    lchownSync() {},
    fchownSync() {},
    fchmodSync() {},
    utimesSync(path, atime, mtime) {
      natives.utimes(toPath(path), toSeconds(atime), toSeconds(mtime));
    },
    lutimesSync(path, atime, mtime) {
      natives.utimes(toPath(path), toSeconds(atime), toSeconds(mtime));
    },
    truncateSync(path, length = 0) {
      if (typeof path === "number") return natives.ftruncate(toFd(path), length);
      natives.truncate(toPath(path), length);
    },
    ftruncateSync(fd, length = 0) {
      natives.ftruncate(toFd(fd), length);
    },
    fsyncSync(fd) {
      natives.fsync(toFd(fd));
    },
    fdatasyncSync(fd) {
      natives.fsync(toFd(fd));
    },
    openSync(path, flags, mode) {
      return natives.open(toPath(path), toFlags(flags, 0), toMode(mode, 0o666));
    },
    closeSync(fd) {
      natives.close(toFd(fd));
    },
    readSync(fd, buffer, offsetOrOptions, length, position) {
      let offset = offsetOrOptions;
      if (offsetOrOptions !== null && typeof offsetOrOptions === "object") ({ offset = 0, length = buffer.byteLength - offset, position = null } = offsetOrOptions);
      offset ??= 0;
      length ??= buffer.byteLength - offset;
      if (offset < 0 || offset > buffer.byteLength) throw codeError(RangeError, "ERR_OUT_OF_RANGE", `The value of "offset" is out of range. It must be >= 0 && <= ${buffer.byteLength}. Received ${offset}`);
      if (length < 0 || offset + length > buffer.byteLength) throw codeError(RangeError, "ERR_OUT_OF_RANGE", `The value of "length" is out of range. It must be >= 0 && <= ${buffer.byteLength - offset}. Received ${length}`);
      return natives.read(toFd(fd), buffer, offset, length, position === null || position === undefined || position === -1 ? -1 : Number(position));
    },
    writeSync(fd, buffer, offsetOrOptions, length, position) {
      if (typeof buffer === "string") {
        const bytes = Buffer.from(buffer, typeof length === "string" ? length : "utf8");
        const at = offsetOrOptions === null || offsetOrOptions === undefined ? -1 : offsetOrOptions;
        return natives.write(toFd(fd), bytes, 0, bytes.length, at);
      }
      let offset = offsetOrOptions;
      if (offsetOrOptions !== null && typeof offsetOrOptions === "object") ({ offset = 0, length = buffer.byteLength - offset, position = null } = offsetOrOptions);
      offset ??= 0;
      length ??= buffer.byteLength - offset;
      return natives.write(toFd(fd), buffer, offset, length, position === null || position === undefined ? -1 : Number(position));
    },
  });
  fs.realpathSync.native = (path) => natives.realpath(toPath(path));

  // Node's error for a failed call that the script itself detects.
  const systemError = (code, errno, syscall, path, description) =>
    Object.assign(new Error(`${code}: ${description}, ${syscall} '${path}'`), { errno: -errno, code, syscall, path });
  const toSeconds = (time) => {
    if (time instanceof Date) return time.getTime() / 1000;
    if (typeof time === "string") return Number(time);
    return time;
  };
  const readAllFd = (fd) => {
    const chunks = [];
    let total = 0;
    for (;;) {
      const chunk = new Uint8Array(65536);
      const n = natives.read(fd, chunk, 0, chunk.length, -1);
      if (n === 0) break;
      chunks.push(chunk.subarray(0, n));
      total += n;
    }
    return Buffer.concat(chunks, total);
  };
  const writeAllFd = (fd, bytes) => {
    let done = 0;
    while (done < bytes.length) done += natives.write(fd, bytes, done, bytes.length - done, -1);
  };
  // mkdir -p: the first directory made, or undefined when all were there.
  const makeParents = (dir, mode) => {
    const fields = natives.stat(dir, true, false);
    if (fields !== undefined) {
      if ((fields[1] & constants.S_IFMT) !== constants.S_IFDIR) natives.mkdir(dir, mode);
      return undefined;
    }
    const parent = pathModule.dirname(dir);
    const first = parent === dir ? undefined : makeParents(parent, mode);
    try {
      natives.mkdir(dir, mode);
    } catch (error) {
      if (error.code !== "EEXIST") throw error;
      return first;
    }
    return first ?? dir;
  };
  const removeTree = (path, force) => {
    const fields = natives.stat(path, false, !force);
    if (fields === undefined) return;
    if ((fields[1] & constants.S_IFMT) === constants.S_IFDIR) {
      const [names] = natives.readdir(path);
      for (const name of names) removeTree(`${path}/${name}`, force);
      natives.rmdir(path);
    } else {
      natives.unlink(path);
    }
  };
  const copyTree = (from, to, recursive, force, errorOnExist, filter) => {
    if (filter && !filter(from, to)) return;
    const fields = natives.stat(from, false, true);
    const kind = fields[1] & constants.S_IFMT;
    if (kind === constants.S_IFDIR) {
      if (!recursive) {
        const error = new Error(`Recursive option is required to copy a directory: ${from}`);
        Object.assign(error, { code: "ERR_FS_EISDIR", errno: 21, syscall: "cp", path: from });
        error.name = "SystemError";
        throw error;
      }
      makeParents(pathModule.resolve(to), 0o777);
      const [names] = natives.readdir(from);
      for (const name of names) copyTree(`${from}/${name}`, `${to}/${name}`, recursive, force, errorOnExist, filter);
    } else if (kind === constants.S_IFLNK) {
      natives.symlink(natives.readlink(from), to);
    } else {
      const exists = natives.exists(to);
      if (exists && !force) {
        if (errorOnExist) throw Object.assign(new Error(`Target already exists: cp returned EEXIST (${to} already exists)`), { code: "ERR_FS_CP_EEXIST" });
        return;
      }
      natives.copyFile(from, to, false);
    }
  };

  // The callback forms: the call runs after the current turn and its result
  // or error goes to the callback.
  const later = (fn) => setTimeout(fn, 0);
  const checkCallback = (callback) => {
    if (typeof callback !== "function") throw codeError(TypeError, "ERR_INVALID_ARG_TYPE", `The "cb" argument must be of type function.${describe(callback)}`);
    return callback;
  };
  const callbackForm = (sync) =>
    function (...args) {
      const callback = checkCallback(args.pop());
      later(() => {
        let result;
        try {
          result = sync(...args);
        } catch (error) {
          return callback(error);
        }
        callback(null, result);
      });
    };
  const names = ["access", "readFile", "writeFile", "appendFile", "stat", "lstat", "fstat", "readdir", "mkdir", "mkdtemp", "rmdir", "rm", "unlink", "rename", "copyFile", "cp", "symlink", "link", "readlink", "realpath", "chmod", "lchmod", "chown", "lchown", "fchown", "fchmod", "utimes", "lutimes", "truncate", "ftruncate", "fsync", "fdatasync", "open", "close"];
  for (const name of names) fs[name] = callbackForm(fs[`${name}Sync`]);
  fs.realpath.native = fs.realpath;
  fs.exists = (path, callback) => {
    checkCallback(callback);
    later(() => callback(fs.existsSync(path)));
  };
  fs.read = (fd, buffer, offset, length, position, callback) => {
    if (typeof buffer === "function") {
      callback = buffer;
      buffer = Buffer.alloc(16384);
      offset = 0;
      length = buffer.length;
      position = null;
    } else if (typeof offset === "function" || (offset !== null && typeof offset === "object" && typeof length === "function")) {
      callback = typeof offset === "function" ? offset : length;
      const opts = typeof offset === "object" ? offset : {};
      ({ offset = 0, length = buffer.byteLength - offset, position = null } = opts);
    }
    checkCallback(callback);
    later(() => {
      try {
        const n = fs.readSync(fd, buffer, offset, length, position);
        callback(null, n, buffer);
      } catch (error) {
        callback(error);
      }
    });
  };
  fs.write = (fd, buffer, ...rest) => {
    const callback = checkCallback(rest.pop());
    later(() => {
      try {
        const n = fs.writeSync(fd, buffer, ...rest);
        callback(null, n, buffer);
      } catch (error) {
        callback(error);
      }
    });
  };

  // File handles and the promise forms.
  class FileHandle extends require("events") {
    constructor(fd) {
      super();
      this.fd = fd;
    }
    async read(buffer, offset, length, position) {
      if (buffer === undefined || (buffer !== null && !ArrayBuffer.isView(buffer) && typeof buffer === "object")) {
        const opts = buffer ?? {};
        buffer = opts.buffer ?? Buffer.alloc(16384);
        ({ offset = 0, length = buffer.byteLength - offset, position = null } = opts);
      }
      const bytesRead = fs.readSync(this.fd, buffer, offset, length, position);
      return { bytesRead, buffer };
    }
    async write(buffer, ...rest) {
      const bytesWritten = fs.writeSync(this.fd, buffer, ...rest);
      return { bytesWritten, buffer };
    }
    async readFile(opts) {
      return fs.readFileSync(this.fd, opts);
    }
    async writeFile(data, opts) {
      return fs.writeFileSync(this.fd, data, opts);
    }
    async appendFile(data, opts) {
      return fs.appendFileSync(this.fd, data, opts);
    }
    async stat(opts) {
      return fs.fstatSync(this.fd, opts);
    }
    async truncate(length) {
      return fs.ftruncateSync(this.fd, length);
    }
    async sync() {
      return fs.fsyncSync(this.fd);
    }
    async datasync() {
      return fs.fsyncSync(this.fd);
    }
    async chmod() {}
    async chown() {}
    async utimes() {}
    async close() {
      if (this.fd === -1) return;
      const fd = this.fd;
      this.fd = -1;
      natives.close(fd);
      this.emit("close");
    }
    async *readLines(opts) {
      yield* require("readline").createInterface({ input: this.createReadStream(opts), crlfDelay: Infinity });
    }
    createReadStream(opts) {
      return new ReadStream(null, { ...opts, fd: this.fd });
    }
    createWriteStream(opts) {
      return new WriteStream(null, { ...opts, fd: this.fd });
    }
    [Symbol.asyncDispose]() {
      return this.close();
    }
  }
  const promises = { constants };
  for (const name of names) {
    if (name === "open" || name === "close" || name === "fstat" || name === "ftruncate" || name === "fsync" || name === "fdatasync") continue;
    const sync = fs[`${name}Sync`];
    promises[name] = async (...args) => sync(...args);
  }
  promises.open = async (path, flags, mode) => new FileHandle(fs.openSync(path, flags, mode));
  promises.readFile = async (path, opts) => (path instanceof FileHandle ? path.readFile(opts) : fs.readFileSync(path, opts));
  promises.writeFile = async (path, data, opts) => {
    if (path instanceof FileHandle) return path.writeFile(data, opts);
    if (data !== null && typeof data === "object" && !ArrayBuffer.isView(data) && (Symbol.asyncIterator in data || Symbol.iterator in data)) {
      const chunks = [];
      for await (const chunk of data) chunks.push(typeof chunk === "string" ? Buffer.from(chunk) : chunk);
      data = Buffer.concat(chunks);
    }
    return fs.writeFileSync(path, data, opts);
  };
  promises.opendir = async (path) => fs.opendirSync(path);
  promises.FileHandle = FileHandle;
  fs.promises = promises;

  fs.opendirSync = (path) => {
    const dir = toPath(path);
    const entries = fs.readdirSync(dir, { withFileTypes: true });
    let index = 0;
    return {
      path: dir,
      readSync: () => entries[index++] ?? null,
      read: async () => entries[index++] ?? null,
      closeSync() {},
      close: async () => {},
      async *[Symbol.asyncIterator]() {
        while (index < entries.length) yield entries[index++];
      },
    };
  };
  fs.opendir = callbackForm(fs.opendirSync);

  // File streams, on the stream module (loaded on first use).
  let ReadStream;
  let WriteStream;
  const makeStreamClasses = () => {
    if (ReadStream) return;
    const { Readable, Writable } = require("stream");
    // A file stream's opening: the descriptor it was given, else the file
    // opened by path; "open" and "ready" follow a successful open.
    const openStreamFile = (stream, callback) => {
      if (stream.fd !== null) {
        stream.pending = false;
        return callback();
      }
      try {
        stream.fd = fs.openSync(stream.path, stream.flags, stream.mode);
      } catch (error) {
        return callback(error);
      }
      stream.pending = false;
      stream.emit("open", stream.fd);
      stream.emit("ready");
      callback();
    };
    ReadStream = class ReadStream extends Readable {
      constructor(path, opts) {
        opts = options(opts, {});
        super({ highWaterMark: opts.highWaterMark ?? 65536, encoding: opts.encoding, emitClose: opts.emitClose ?? true, autoDestroy: opts.autoClose ?? true });
        this.path = path === null ? undefined : toPath(path);
        this.fd = opts.fd ?? null;
        this.flags = opts.flags ?? "r";
        this.mode = opts.mode ?? 0o666;
        this.start = opts.start;
        this.end = opts.end ?? Infinity;
        this.pos = this.start;
        this.bytesRead = 0;
        this.pending = true;
        this.autoClose = opts.autoClose ?? true;
      }
      _construct(callback) {
        openStreamFile(this, callback);
      }
      _read(size) {
        const remaining = this.end - (this.pos ?? this.bytesRead) + 1;
        const want = Math.min(size, remaining);
        if (want <= 0) return this.push(null);
        const buffer = Buffer.allocUnsafe(want);
        let n;
        try {
          n = natives.read(this.fd, buffer, 0, want, this.pos === undefined ? -1 : this.pos);
        } catch (error) {
          return this.destroy(error);
        }
        if (this.pos !== undefined) this.pos += n;
        this.bytesRead += n;
        this.push(n === 0 ? null : n < want ? buffer.subarray(0, n) : buffer);
      }
      _destroy(error, callback) {
        if (this.fd !== null && this.autoClose) {
          try {
            natives.close(this.fd);
          } catch {}
          this.fd = null;
        }
        callback(error);
      }
      close(callback) {
        if (callback) this.once("close", callback);
        this.destroy();
      }
    };
    WriteStream = class WriteStream extends Writable {
      constructor(path, opts) {
        opts = options(opts, {});
        super({ highWaterMark: opts.highWaterMark, decodeStrings: true, defaultEncoding: opts.encoding ?? "utf8", emitClose: opts.emitClose ?? true, autoDestroy: opts.autoClose ?? true });
        this.path = path === null ? undefined : toPath(path);
        this.fd = opts.fd ?? null;
        this.flags = opts.flags ?? "w";
        this.mode = opts.mode ?? 0o666;
        this.start = opts.start;
        this.pos = this.start;
        this.bytesWritten = 0;
        this.pending = true;
        this.autoClose = opts.autoClose ?? true;
      }
      _construct(callback) {
        openStreamFile(this, callback);
      }
      _write(chunk, encoding, callback) {
        try {
          let done = 0;
          while (done < chunk.length) {
            done += natives.write(this.fd, chunk, done, chunk.length - done, this.pos === undefined ? -1 : this.pos + done);
          }
          if (this.pos !== undefined) this.pos += done;
          this.bytesWritten += done;
        } catch (error) {
          return callback(error);
        }
        callback();
      }
      _destroy(error, callback) {
        if (this.fd !== null && this.autoClose) {
          try {
            natives.close(this.fd);
          } catch {}
          this.fd = null;
        }
        callback(error);
      }
      close(callback) {
        if (callback) this.once("close", callback);
        if (!this.writableEnded) this.end();
        else this.destroy();
      }
    };
  };
  Object.defineProperty(fs, "ReadStream", {
    get: () => (makeStreamClasses(), ReadStream),
    set: (value) => {
      makeStreamClasses();
      ReadStream = value;
    },
    enumerable: true,
    configurable: true,
  });
  Object.defineProperty(fs, "WriteStream", {
    get: () => (makeStreamClasses(), WriteStream),
    set: (value) => {
      makeStreamClasses();
      WriteStream = value;
    },
    enumerable: true,
    configurable: true,
  });
  fs.FileReadStream = undefined;
  fs.FileWriteStream = undefined;
  Object.defineProperty(fs, "FileReadStream", { get: () => fs.ReadStream, set: (v) => (fs.ReadStream = v), enumerable: false, configurable: true });
  Object.defineProperty(fs, "FileWriteStream", { get: () => fs.WriteStream, set: (v) => (fs.WriteStream = v), enumerable: false, configurable: true });
  fs.createReadStream = (path, opts) => {
    makeStreamClasses();
    return new ReadStream(path, opts);
  };
  fs.createWriteStream = (path, opts) => {
    makeStreamClasses();
    return new WriteStream(path, opts);
  };
  fs.watch = (...args) => require("fs_watch").watch(...args);
  fs.watchFile = (...args) => require("fs_watch").watchFile(...args);
  fs.unwatchFile = (...args) => require("fs_watch").unwatchFile(...args);
  promises.watch = (...args) => require("fs_watch").watchEvents(...args);
  return fs;
});
