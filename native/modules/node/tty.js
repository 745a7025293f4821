// node:tty — isatty, ReadStream and WriteStream; process.stdin, stdout and
// stderr are made here on first use.
((natives, require) => {
  "use strict";
  const { Readable, Writable } = require("stream");

  const terminalOf = (fd) => {
    const [isTTY, columns, rows] = natives.terminal(fd);
    return { isTTY, columns, rows };
  };

  // The colour depth that Node reports for this environment.
  const colorDepth = (env = globalThis.process.env) => {
    if (env.FORCE_COLOR !== undefined) {
      return { "": 4, 1: 4, true: 4, 2: 8, 3: 24 }[env.FORCE_COLOR] ?? 1;
    }
    if (env.NODE_DISABLE_COLORS !== undefined || env.NO_COLOR !== undefined || env.TERM === "dumb") return 1;
    if (env.TMUX) return 24;
    if (env.CI) return 8;
    if (env.COLORTERM === "truecolor" || env.COLORTERM === "24bit") return 24;
    if (env.TERM) {
      if (/^xterm-256/.test(env.TERM)) return 8;
      if (/^(xterm|screen|vt100|vt220|rxvt|color|ansi|cygwin|linux|konsole)/i.test(env.TERM)) return 4;
    }
    if (env.COLORTERM) return 4;
    return 1;
  };

  class WriteStream extends Writable {
    constructor(fd) {
      super({ decodeStrings: false });
      this.fd = fd;
      // As in Node, a stream that is no terminal has no isTTY at all.
      const { isTTY, columns, rows } = terminalOf(fd);
      if (isTTY) {
        this.isTTY = true;
        this.columns = columns;
        this.rows = rows;
      }
      this._type = isTTY ? "tty" : "fs";
    }
    _write(chunk, encoding, callback) {
      natives.writeOutput(this.fd, typeof chunk === "string" ? chunk : chunk);
      callback();
    }
    _writev(chunks, callback) {
      for (const { chunk } of chunks) natives.writeOutput(this.fd, chunk);
      callback();
    }
    getColorDepth(env) {
      return colorDepth(env);
    }
    hasColors(count = 16, env) {
      if (typeof count === "object") {
        env = count;
        count = 16;
      }
      return count <= 2 ** colorDepth(env);
    }
    getWindowSize() {
      return [this.columns, this.rows];
    }
    cursorTo(x, y, callback) {
      return require("readline").cursorTo(this, x, y, callback);
    }
    moveCursor(dx, dy, callback) {
      return require("readline").moveCursor(this, dx, dy, callback);
    }
    clearLine(dir, callback) {
      return require("readline").clearLine(this, dir, callback);
    }
    clearScreenDown(callback) {
      return require("readline").clearScreenDown(this, callback);
    }
  }
  // Standard output and error write at once, so their text is never lost at
  // the end of the process.
  WriteStream.prototype.write = function (chunk, encoding, callback) {
    if (typeof encoding === "function") {
      callback = encoding;
      encoding = undefined;
    }
    if (this.destroyed || this.writableEnded) return Writable.prototype.write.call(this, chunk, encoding, callback);
    if (typeof chunk === "string" && encoding && encoding !== "utf8" && encoding !== "utf-8") chunk = globalThis.Buffer.from(chunk, encoding);
    if (typeof chunk !== "string" && !(chunk instanceof Uint8Array)) return Writable.prototype.write.call(this, chunk, encoding, callback);
    natives.writeOutput(this.fd, chunk);
    if (callback) globalThis.process.nextTick(callback, null);
    return true;
  };

  class ReadStream extends Readable {
    constructor(fd) {
      super({ highWaterMark: 65536 });
      this.fd = fd;
      if (terminalOf(fd).isTTY) this.isTTY = true;
      this.isRaw = false;
    }
    _read(size) {
      // A blocking read of what is there, after the current turn.
      setTimeout(() => {
        try {
          const chunk = natives.readInput(Math.max(size, 65536));
          this.push(chunk === null ? null : globalThis.Buffer.from(chunk.buffer, chunk.byteOffset, chunk.length));
        } catch (error) {
          this.destroy(error);
        }
      }, 0);
    }
    setRawMode(mode) {
      this.isRaw = Boolean(mode);
      return this;
    }
    ref() {
      return this;
    }
    unref() {
      return this;
    }
  }

  return {
    isatty: (fd) => Number.isInteger(fd) && fd >= 0 && terminalOf(fd).isTTY,
    ReadStream,
    WriteStream,
    _stdStream: (fd) => (fd === 0 ? new ReadStream(0) : new WriteStream(fd)),
  };
});
