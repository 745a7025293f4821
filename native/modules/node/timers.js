// node:timers — setInterval, setImmediate and their clear functions over the
// session's setTimeout, with Node's Timeout objects (ref, unref, hasRef,
// refresh, a number by Symbol.toPrimitive); and timers/promises.
((natives, require, webNatives) => {
  "use strict";
  const timerIds = new WeakMap();

  class Timeout {
    constructor(callback, delay, args, repeat) {
      this._onTimeout = callback;
      this._idleTimeout = delay;
      this._repeat = repeat;
      this._args = args;
      this._referenced = true;
      this._destroyed = false;
      this._start();
    }
    _start() {
      const id = setTimeout(() => {
        if (this._repeat) this._start();
        else this._destroyed = true;
        this._onTimeout(...this._args);
      }, this._idleTimeout);
      timerIds.set(this, id);
      if (!this._referenced) unref(id);
    }
    ref() {
      this._referenced = true;
      return this;
    }
    unref() {
      this._referenced = false;
      unref(timerIds.get(this));
      return this;
    }
    hasRef() {
      return this._referenced;
    }
    refresh() {
      clearTimeout(timerIds.get(this));
      this._start();
      return this;
    }
    close() {
      clear(this);
      return this;
    }
    [Symbol.toPrimitive]() {
      return timerIds.get(this);
    }
  }

  const unref = (id) => webNatives().unrefTimer(id);

  const clear = (timer) => {
    if (timer instanceof Timeout) {
      timer._destroyed = true;
      timer._repeat = false;
      clearTimeout(timerIds.get(timer));
    } else if (timer !== undefined && timer !== null) {
      clearTimeout(timer);
    }
  };

  const checkCallback = (callback) => {
    if (typeof callback !== "function") {
      const error = new TypeError(`The "callback" argument must be of type function. Received ${callback === null ? "null" : typeof callback}`);
      error.code = "ERR_INVALID_ARG_TYPE";
      throw error;
    }
  };
  const delayOf = (delay) => {
    delay = Number(delay);
    return delay >= 1 && delay <= 2147483647 ? delay : 1;
  };

  class Immediate {
    constructor(callback, args) {
      this._onImmediate = callback;
      this._argv = args;
      this._id = setTimeout(() => callback(...args), 0);
    }
    ref() {
      return this;
    }
    unref() {
      unref(this._id);
      return this;
    }
    hasRef() {
      return true;
    }
  }

  const timers = {
    setTimeout: (callback, delay, ...args) => {
      checkCallback(callback);
      return new Timeout(callback, delayOf(delay), args, false);
    },
    clearTimeout: clear,
    setInterval: (callback, delay, ...args) => {
      checkCallback(callback);
      return new Timeout(callback, delayOf(delay), args, true);
    },
    clearInterval: clear,
    setImmediate: (callback, ...args) => {
      checkCallback(callback);
      return new Immediate(callback, args);
    },
    clearImmediate: (immediate) => {
      if (immediate instanceof Immediate) clearTimeout(immediate._id);
    },
  };

  const abortError = (signal) => {
    const error = new Error("The operation was aborted");
    error.name = "AbortError";
    error.code = "ABORT_ERR";
    error.cause = signal?.reason;
    return error;
  };
  const promiseTimer = (make) => (delay, value, options = {}) =>
    new Promise((resolve, reject) => {
      const signal = options.signal;
      if (signal?.aborted) return reject(abortError(signal));
      const timer = make(() => {
        signal?.removeEventListener("abort", onAbort);
        resolve(value);
      }, delay);
      if (options.ref === false) timer.unref();
      const onAbort = () => {
        clear(timer);
        timers.clearImmediate(timer);
        reject(abortError(signal));
      };
      signal?.addEventListener("abort", onAbort, { once: true });
    });

  timers.promises = {
    setTimeout: promiseTimer((fn, delay) => timers.setTimeout(fn, delay)),
    setImmediate: (value, options) => promiseTimer((fn) => timers.setImmediate(fn))(0, value, options),
    async *setInterval(delay, value, options = {}) {
      let pending = 0;
      let wake = null;
      const timer = timers.setInterval(() => {
        pending++;
        wake?.();
      }, delay);
      if (options.ref === false) timer.unref();
      try {
        for (;;) {
          if (options.signal?.aborted) throw abortError(options.signal);
          if (pending === 0) await new Promise((resolve) => (wake = resolve));
          wake = null;
          pending--;
          yield value;
        }
      } finally {
        clear(timer);
      }
    },
    scheduler: {
      wait: (delay, options) => timers.promises.setTimeout(delay, undefined, options),
      yield: () => timers.promises.setImmediate(),
    },
  };
  return timers;
});
