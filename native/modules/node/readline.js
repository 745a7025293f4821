// node:readline and node:readline/promises — line-by-line reading of a
// stream (process.stdin above all), questions, and the cursor helpers.
((natives, require) => {
  "use strict";
  const EventEmitter = require("events");
  const { StringDecoder } = require("string_decoder");

  class Interface extends EventEmitter {
    constructor(input, output, completer, terminal) {
      super();
      const options = input?.input !== undefined || input?.output !== undefined ? input : { input, output, completer, terminal };
      this.input = options.input;
      this.output = options.output;
      this.terminal = Boolean(options.terminal ?? this.output?.isTTY);
      this.crlfDelay = options.crlfDelay ?? 100;
      this.line = "";
      this.closed = false;
      this._prompt = options.prompt ?? "> ";
      this._questions = [];
      this._buffer = "";
      this._paused = false;
      this._decoder = new StringDecoder("utf8");
      this._onData = (chunk) => this._feed(typeof chunk === "string" ? chunk : this._decoder.write(chunk));
      this._onEnd = () => {
        const rest = this._buffer + this._decoder.end();
        this._buffer = "";
        if (rest.length > 0) this._line(rest);
        this.close();
      };
      this.input.on("data", this._onData);
      this.input.on("end", this._onEnd);
      this.input.resume?.();
    }
    _feed(text) {
      this._buffer += text;
      let index;
      while ((index = this._buffer.search(/\r\n|\n|\r/)) !== -1) {
        const line = this._buffer.slice(0, index);
        const breakLength = this._buffer.startsWith("\r\n", index) ? 2 : 1;
        this._buffer = this._buffer.slice(index + breakLength);
        this._line(line);
        if (this.closed) return;
      }
    }
    _line(line) {
      const question = this._questions.shift();
      if (question) return question(line);
      this.emit("line", line);
    }
    setPrompt(prompt) {
      this._prompt = prompt;
    }
    getPrompt() {
      return this._prompt;
    }
    prompt() {
      this.output?.write(this._prompt);
    }
    question(query, options, callback) {
      if (typeof options === "function") callback = options;
      this.output?.write(query);
      this._questions.push(callback);
    }
    write(data) {
      if (typeof data === "string") this._feed(data);
    }
    pause() {
      this.input.pause?.();
      this._paused = true;
      this.emit("pause");
      return this;
    }
    resume() {
      this.input.resume?.();
      this._paused = false;
      this.emit("resume");
      return this;
    }
    close() {
      if (this.closed) return;
      this.closed = true;
      this.input.removeListener("data", this._onData);
      this.input.removeListener("end", this._onEnd);
      this.input.pause?.();
      this.emit("close");
    }
    getCursorPos() {
      return { rows: 0, cols: this.line.length };
    }
    [Symbol.asyncIterator]() {
      const lines = [];
      const waiting = [];
      let done = this.closed;
      this.on("line", (line) => {
        const next = waiting.shift();
        if (next) next({ value: line, done: false });
        else lines.push(line);
      });
      this.on("close", () => {
        done = true;
        for (const next of waiting.splice(0)) next({ value: undefined, done: true });
      });
      return {
        next: () => {
          if (lines.length > 0) return Promise.resolve({ value: lines.shift(), done: false });
          if (done) return Promise.resolve({ value: undefined, done: true });
          return new Promise((resolve) => waiting.push(resolve));
        },
        return: () => {
          this.close();
          return Promise.resolve({ value: undefined, done: true });
        },
        [Symbol.asyncIterator]() {
          return this;
        },
      };
    }
  }

  const cursorTo = (stream, x, y, callback) => {
    if (typeof y === "function") {
      callback = y;
      y = undefined;
    }
    const text = typeof y === "number" ? `\x1b[${y + 1};${x + 1}H` : `\x1b[${x + 1}G`;
    return stream.write(text, callback);
  };
  const moveCursor = (stream, dx, dy, callback) => {
    let text = "";
    if (dx < 0) text += `\x1b[${-dx}D`;
    else if (dx > 0) text += `\x1b[${dx}C`;
    if (dy < 0) text += `\x1b[${-dy}A`;
    else if (dy > 0) text += `\x1b[${dy}B`;
    return stream.write(text, callback);
  };
  const clearLine = (stream, dir, callback) => stream.write(dir < 0 ? "\x1b[1K" : dir > 0 ? "\x1b[0K" : "\x1b[2K", callback);
  const clearScreenDown = (stream, callback) => stream.write("\x1b[0J", callback);

  class PromisesInterface extends Interface {
    question(query, options) {
      return new Promise((resolve) => super.question(query, options, resolve));
    }
  }
  const promises = {
    Interface: PromisesInterface,
    createInterface: (...args) => new PromisesInterface(...args),
    Readline: class Readline {
      constructor(stream) {
        this.stream = stream;
        this.pending = "";
      }
      clearLine(dir) {
        this.pending += dir < 0 ? "\x1b[1K" : dir > 0 ? "\x1b[0K" : "\x1b[2K";
        return this;
      }
      cursorTo(x, y) {
        this.pending += typeof y === "number" ? `\x1b[${y + 1};${x + 1}H` : `\x1b[${x + 1}G`;
        return this;
      }
      async commit() {
        this.stream.write(this.pending);
        this.pending = "";
      }
    },
  };
  return {
    Interface,
    createInterface: (...args) => new Interface(...args),
    cursorTo,
    moveCursor,
    clearLine,
    clearScreenDown,
    emitKeypressEvents() {},
    promises,
  };
});
