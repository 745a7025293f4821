// fs.watch, fs.watchFile and fs.promises.watch: watch events from the
// session's kernel watch (natives.watchStart), and stat polling.
((natives, require) => {
  "use strict";
  const EventEmitter = require("events");
  const { Buffer } = require("buffer");
  const pathModule = require("path");

  // The live watchers of each kernel watch, by its number. One watch serves
  // every watcher of the same path.
  const watchers = new Map();
  let keptAlive = 0;
  const keepAlive = (change) => natives.watchKeepAlive((keptAlive += change));
  const dispatch = (events) => {
    for (let i = 0; i < events.length; i += 3) {
      for (const watcher of watchers.get(events[i]) ?? []) watcher._emitEvent(events[i + 1] ? "rename" : "change", events[i + 2]);
    }
  };
  let started = false;

  class FSWatcher extends EventEmitter {
    constructor(path, options) {
      super();
      if (!started) {
        natives.watchStart(dispatch);
        started = true;
      }
      this._watch = natives.watchAdd(path);
      this._base = pathModule.basename(path);
      this._encoding = options.encoding ?? "utf8";
      this._referenced = options.persistent !== false;
      if (!watchers.has(this._watch)) watchers.set(this._watch, new Set());
      watchers.get(this._watch).add(this);
      if (this._referenced) keepAlive(1);
    }
    _emitEvent(type, name) {
      const file = name === "" ? this._base : name;
      this.emit("change", type, this._encoding === "buffer" ? Buffer.from(file) : file);
    }
    close() {
      const set = watchers.get(this._watch);
      if (!set?.delete(this)) return;
      if (this._referenced) keepAlive(-1);
      if (set.size === 0) {
        watchers.delete(this._watch);
        natives.watchRemove(this._watch);
      }
      globalThis.process.nextTick(() => this.emit("close"));
    }
    ref() {
      if (!this._referenced && watchers.get(this._watch)?.has(this)) keepAlive(1);
      this._referenced = true;
      return this;
    }
    unref() {
      if (this._referenced && watchers.get(this._watch)?.has(this)) keepAlive(-1);
      this._referenced = false;
      return this;
    }
  }

  const pathOf = (path) => (path instanceof URL ? require("url").fileURLToPath(path) : Buffer.isBuffer(path) ? path.toString() : String(path));

  function watch(path, options, listener) {
    if (typeof options === "function") {
      listener = options;
      options = {};
    }
    if (typeof options === "string") options = { encoding: options };
    const watcher = new FSWatcher(pathOf(path), options ?? {});
    if (listener) watcher.on("change", listener);
    return watcher;
  }

  // fs.promises.watch: an async iterator of {eventType, filename}.
  async function* watchEvents(path, options = {}) {
    const watcher = watch(path, options);
    const queue = [];
    let wake = null;
    watcher.on("change", (eventType, filename) => {
      queue.push({ eventType, filename });
      wake?.();
    });
    const signal = options.signal;
    const abort = () => wake?.();
    signal?.addEventListener("abort", abort);
    try {
      for (;;) {
        while (queue.length) yield queue.shift();
        if (signal?.aborted) throw Object.assign(new Error("The operation was aborted"), { name: "AbortError", code: "ABORT_ERR" });
        await new Promise((resolve) => (wake = resolve));
        wake = null;
      }
    } finally {
      signal?.removeEventListener("abort", abort);
      watcher.close();
    }
  }

  // fs.watchFile: polls the file's stats and calls each listener with the new
  // and the previous stats when they differ.
  const pollers = new Map();
  const statsOf = (path) => {
    const fs = require("fs");
    return fs.statSync(path, { throwIfNoEntry: false }) ?? new fs.Stats(new Array(14).fill(0));
  };
  const changed = (a, b) => a.mtimeMs !== b.mtimeMs || a.ctimeMs !== b.ctimeMs || a.size !== b.size || a.ino !== b.ino || a.mode !== b.mode;
  function watchFile(path, options, listener) {
    if (typeof options === "function") {
      listener = options;
      options = {};
    }
    path = pathModule.resolve(pathOf(path));
    let poller = pollers.get(path);
    if (!poller) {
      poller = new EventEmitter();
      let previous = statsOf(path);
      poller.timer = setInterval(() => {
        const current = statsOf(path);
        if (changed(current, previous)) poller.emit("change", current, previous);
        previous = current;
      }, options?.interval ?? 5007);
      if (options?.persistent === false) poller.timer.unref();
      poller.stop = () => clearInterval(poller.timer);
      pollers.set(path, poller);
    }
    poller.on("change", listener);
    return poller;
  }
  function unwatchFile(path, listener) {
    path = pathModule.resolve(pathOf(path));
    const poller = pollers.get(path);
    if (!poller) return;
    if (listener) poller.off("change", listener);
    else poller.removeAllListeners("change");
    if (poller.listenerCount("change") === 0) {
      poller.stop();
      pollers.delete(path);
    }
  }

  return { watch, watchEvents, watchFile, unwatchFile, FSWatcher };
});
