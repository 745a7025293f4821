// node:console — the global console, and a Console class that writes
// formatted lines to given streams.
((natives, require) => {
  "use strict";
  const { format, inspect } = require("util");
  class Console {
    constructor(stdout, stderr, ignoreErrors) {
      const options = stdout?.stdout ? stdout : { stdout, stderr, ignoreErrors };
      this._stdout = options.stdout;
      this._stderr = options.stderr ?? options.stdout;
      this._counts = new Map();
      this._timers = new Map();
      this._indent = "";
      for (const name of Object.getOwnPropertyNames(Console.prototype)) {
        if (name !== "constructor" && typeof this[name] === "function") this[name] = this[name].bind(this);
      }
    }
    _write(stream, args) {
      const text = format(...args);
      stream.write(`${this._indent ? text.replace(/^/gm, this._indent) : text}\n`);
    }
    log(...args) {
      this._write(this._stdout, args);
    }
    info(...args) {
      this._write(this._stdout, args);
    }
    debug(...args) {
      this._write(this._stdout, args);
    }
    warn(...args) {
      this._write(this._stderr, args);
    }
    error(...args) {
      this._write(this._stderr, args);
    }
    trace(...args) {
      this._write(this._stderr, [`Trace: ${format(...args)}\n${new Error().stack}`]);
    }
    dir(value, options) {
      this._stdout.write(`${inspect(value, options)}\n`);
    }
    assert(condition, ...args) {
      if (!condition) this.warn(`Assertion failed${args.length ? `: ${format(...args)}` : ""}`);
    }
    count(label = "default") {
      const count = (this._counts.get(label) ?? 0) + 1;
      this._counts.set(label, count);
      this.log(`${label}: ${count}`);
    }
    countReset(label = "default") {
      this._counts.delete(label);
    }
    group(...args) {
      if (args.length) this.log(...args);
      this._indent += "  ";
    }
    groupEnd() {
      this._indent = this._indent.slice(2);
    }
    time(label = "default") {
      this._timers.set(label, performance.now());
    }
    timeEnd(label = "default") {
      this.timeLog(label);
      this._timers.delete(label);
    }
    timeLog(label = "default", ...args) {
      const start = this._timers.get(label);
      if (start !== undefined) this.log(`${label}: ${(performance.now() - start).toFixed(3)}ms`, ...args);
    }
    table(data) {
      this.log(data);
    }
  }
  Console.prototype.groupCollapsed = Console.prototype.group;
  Console.prototype.dirxml = Console.prototype.log;
  const exported = Object.create(globalThis.console);
  exported.Console = Console;
  return exported;
});
