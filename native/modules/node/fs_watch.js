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
      for (const watcher of watchers.get(events[i]) ?? []) watcher._onEvent(events[i], events[i + 1] ? "rename" : "change", events[i + 2]);
    }
  };
  let started = false;

  // A watcher of a path, or with recursive of a directory and every directory
  // under it, made before or after the watch started: one kernel watch per
  // directory, whose events name their file relative to the root.
  class FSWatcher extends EventEmitter {
    constructor(path, options) {
      super();
      if (!started) {
        natives.watchStart(dispatch);
        started = true;
      }
      this._root = path;
      this._encoding = options.encoding ?? "utf8";
      this._referenced = options.persistent !== false;
      this._recursive = options.recursive === true;
      // The directory of each of its kernel watches, relative to the root.
      this._dirs = new Map();
      this._known = new Set();
      this._add(path, "");
      if (this._recursive && require("fs").statSync(path).isDirectory()) this._scan("", false);
      if (this._referenced) keepAlive(1);
    }
    _add(path, dir) {
      const watch = natives.watchAdd(path);
      this._dirs.set(watch, dir);
      if (!watchers.has(watch)) watchers.set(watch, new Set());
      watchers.get(watch).add(this);
    }
    _drop(watch) {
      const set = watchers.get(watch);
      this._dirs.delete(watch);
      if (!set?.delete(this) || set.size > 0) return;
      watchers.delete(watch);
      natives.watchRemove(watch);
    }
    // Watches the directories under dir (relative to the root); with report,
    // each entry found is new to the watcher and reported as a 'rename'.
    _scan(dir, report) {
      let entries;
      try {
        entries = require("fs").readdirSync(pathModule.join(this._root, dir), { withFileTypes: true });
      } catch {
        return;  // gone again already
      }
      for (const entry of entries) {
        const name = dir === "" ? entry.name : pathModule.join(dir, entry.name);
        if (this._known.has(name)) continue;
        this._known.add(name);
        if (report) this._emitEvent("rename", name);
        if (!entry.isDirectory()) continue;
        try {
          this._add(pathModule.join(this._root, name), name);
        } catch {
          continue;  // gone again already
        }
        this._scan(name, report);
      }
    }
    _onEvent(watch, type, name) {
      const dir = this._dirs.get(watch);
      if (dir === undefined) return;
      if (!this._recursive) return this._emitEvent(type, name === "" ? pathModule.basename(this._root) : name);
      if (name === "") {
        // The directory itself: its own removal is reported from its parent.
        if (dir === "" || type === "change") this._emitEvent(type, dir === "" ? pathModule.basename(this._root) : dir);
        return;
      }
      const file = dir === "" ? name : pathModule.join(dir, name);
      if (type === "change") return this._emitEvent(type, file);
      const stats = require("fs").statSync(pathModule.join(this._root, file), { throwIfNoEntry: false });
      if (stats === undefined) {
        this._known.delete(file);
        for (const [other, otherDir] of this._dirs) {
          if (otherDir === file || otherDir.startsWith(file + "/")) this._drop(other);
        }
        for (const known of this._known) if (known.startsWith(file + "/")) this._known.delete(known);
        return this._emitEvent(type, file);
      }
      this._known.add(file);
      this._emitEvent(type, file);
      if (stats.isDirectory()) {
        try {
          this._add(pathModule.join(this._root, file), file);
        } catch {
          return;
        }
        this._scan(file, true);
      }
    }
    _emitEvent(type, file) {
      this.emit("change", type, this._encoding === "buffer" ? Buffer.from(file) : file);
    }
    close() {
      if (this._dirs.size === 0) return;
      for (const watch of [...this._dirs.keys()]) this._drop(watch);
      if (this._referenced) keepAlive(-1);
      globalThis.process.nextTick(() => this.emit("close"));
    }
    ref() {
      if (!this._referenced && this._dirs.size > 0) keepAlive(1);
      this._referenced = true;
      return this;
    }
    unref() {
      if (this._referenced && this._dirs.size > 0) keepAlive(-1);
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
