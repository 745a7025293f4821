// node:events — EventEmitter with Node's ordering, error events, once/on and
// captureRejections.
((natives, require) => {
  "use strict";
  const kCapture = Symbol("kCapture");
  const captureRejectionSymbol = Symbol.for("nodejs.rejection");
  const errorMonitor = Symbol("events.errorMonitor");
  let defaultMaxListeners = 10;

  const checkListener = (listener) => {
    if (typeof listener !== "function") {
      const error = new TypeError(`The "listener" argument must be of type function. Received ${describe(listener)}`);
      error.code = "ERR_INVALID_ARG_TYPE";
      throw error;
    }
  };
  const describe = (value) => {
    if (value === null || value === undefined) return String(value);
    if (typeof value === "function") return `function ${value.name}`;
    if (typeof value === "object") return value.constructor?.name ? `an instance of ${value.constructor.name}` : "an object";
    let shown = String(value);
    if (shown.length > 28) shown = shown.slice(0, 25) + "...";
    if (typeof value === "string") shown = `'${shown}'`;
    return `type ${typeof value} (${shown})`;
  };

  function EventEmitter(options) {
    EventEmitter.init.call(this, options);
  }
  EventEmitter.prototype._events = undefined;
  EventEmitter.prototype._eventsCount = 0;
  EventEmitter.prototype._maxListeners = undefined;

  EventEmitter.init = function (options) {
    if (this._events === undefined || this._events === Object.getPrototypeOf(this)._events) {
      this._events = Object.create(null);
      this._eventsCount = 0;
    }
    this._maxListeners = this._maxListeners || undefined;
    if (options?.captureRejections) {
      this[kCapture] = Boolean(options.captureRejections);
    } else {
      this[kCapture] = EventEmitter.prototype[kCapture];
    }
  };

  const addCatch = (that, promise, type, args) => {
    if (!that[kCapture]) return;
    try {
      const then = promise?.then;
      if (typeof then === "function") {
        then.call(promise, undefined, (error) => {
          queueMicrotask(() => emitUnhandledRejectionOrErr(that, error, type, args));
        });
      }
    } catch (error) {
      that.emit("error", error);
    }
  };
  const emitUnhandledRejectionOrErr = (that, error, type, args) => {
    if (typeof that[captureRejectionSymbol] === "function") {
      that[captureRejectionSymbol](error, type, ...args);
    } else {
      const previous = that[kCapture];
      try {
        that[kCapture] = false;
        that.emit("error", error);
      } finally {
        that[kCapture] = previous;
      }
    }
  };

  Object.assign(EventEmitter.prototype, {
    setMaxListeners(n) {
      if (typeof n !== "number" || n < 0 || Number.isNaN(n)) {
        const error = new RangeError(`The value of "n" is out of range. It must be a non-negative number. Received ${String(n)}`);
        error.code = "ERR_OUT_OF_RANGE";
        throw error;
      }
      this._maxListeners = n;
      return this;
    },
    getMaxListeners() {
      return this._maxListeners === undefined ? EventEmitter.defaultMaxListeners : this._maxListeners;
    },
    emit(type, ...args) {
      let doError = type === "error";
      const events = this._events;
      if (events !== undefined) {
        if (doError && events[errorMonitor] !== undefined) this.emit(errorMonitor, ...args);
        doError = doError && events.error === undefined;
      } else if (!doError) {
        return false;
      }
      if (doError) {
        const er = args[0];
        if (er instanceof Error) throw er;
        const error = new Error(`Unhandled error. (${describeUnhandled(er)})`);
        error.code = "ERR_UNHANDLED_ERROR";
        error.context = er;
        throw error;
      }
      const handler = events[type];
      if (handler === undefined) return false;
      if (typeof handler === "function") {
        const result = Reflect.apply(handler, this, args);
        if (result !== undefined && result !== null) addCatch(this, result, type, args);
      } else {
        const listeners = handler.slice();
        for (let i = 0; i < listeners.length; ++i) {
          const result = Reflect.apply(listeners[i], this, args);
          if (result !== undefined && result !== null) addCatch(this, result, type, args);
        }
      }
      return true;
    },
    addListener(type, listener) {
      return addListenerTo(this, type, listener, false);
    },
    prependListener(type, listener) {
      return addListenerTo(this, type, listener, true);
    },
    once(type, listener) {
      checkListener(listener);
      this.on(type, onceWrapper(this, type, listener));
      return this;
    },
    prependOnceListener(type, listener) {
      checkListener(listener);
      this.prependListener(type, onceWrapper(this, type, listener));
      return this;
    },
    removeListener(type, listener) {
      checkListener(listener);
      const events = this._events;
      if (events === undefined) return this;
      const list = events[type];
      if (list === undefined) return this;
      if (list === listener || list.listener === listener) {
        this._eventsCount -= 1;
        if (this._eventsCount === 0) this._events = Object.create(null);
        else delete events[type];
        if (events.removeListener !== undefined) this.emit("removeListener", type, list.listener || listener);
      } else if (typeof list !== "function") {
        let position = -1;
        for (let i = list.length - 1; i >= 0; i--) {
          if (list[i] === listener || list[i].listener === listener) {
            position = i;
            break;
          }
        }
        if (position < 0) return this;
        if (position === 0) list.shift();
        else list.splice(position, 1);
        if (list.length === 1) events[type] = list[0];
        if (events.removeListener !== undefined) this.emit("removeListener", type, listener);
      }
      return this;
    },
    removeAllListeners(type) {
      const events = this._events;
      if (events === undefined) return this;
      if (events.removeListener === undefined) {
        if (arguments.length === 0) {
          this._events = Object.create(null);
          this._eventsCount = 0;
        } else if (events[type] !== undefined) {
          if (--this._eventsCount === 0) this._events = Object.create(null);
          else delete events[type];
        }
        return this;
      }
      if (arguments.length === 0) {
        for (const key of Reflect.ownKeys(events)) {
          if (key === "removeListener") continue;
          this.removeAllListeners(key);
        }
        this.removeAllListeners("removeListener");
        this._events = Object.create(null);
        this._eventsCount = 0;
        return this;
      }
      const listeners = events[type];
      if (typeof listeners === "function") {
        this.removeListener(type, listeners);
      } else if (listeners !== undefined) {
        for (let i = listeners.length - 1; i >= 0; i--) this.removeListener(type, listeners[i]);
      }
      return this;
    },
    listeners(type) {
      return listenersOf(this, type, true);
    },
    rawListeners(type) {
      return listenersOf(this, type, false);
    },
    listenerCount(type, listener) {
      const list = this._events?.[type];
      if (list === undefined) return 0;
      if (typeof list === "function") return listener === undefined || list === listener || list.listener === listener ? 1 : 0;
      if (listener === undefined) return list.length;
      return list.filter((l) => l === listener || l.listener === listener).length;
    },
    eventNames() {
      return this._eventsCount > 0 ? Reflect.ownKeys(this._events) : [];
    },
  });
  EventEmitter.prototype.on = EventEmitter.prototype.addListener;
  EventEmitter.prototype.off = EventEmitter.prototype.removeListener;

  const describeUnhandled = (value) => {
    if (typeof value === "string") return `'${value}'`;
    try {
      return require("util").inspect(value);
    } catch {
      return String(value);
    }
  };

  function addListenerTo(target, type, listener, prepend) {
    checkListener(listener);
    let events = target._events;
    if (events === undefined) {
      events = target._events = Object.create(null);
      target._eventsCount = 0;
    } else if (events.newListener !== undefined) {
      target.emit("newListener", type, listener.listener ?? listener);
      events = target._events;
    }
    const existing = events[type];
    if (existing === undefined) {
      events[type] = listener;
      ++target._eventsCount;
    } else {
      const list = typeof existing === "function" ? (events[type] = prepend ? [listener, existing] : [existing, listener]) : existing;
      if (typeof existing !== "function") {
        if (prepend) list.unshift(listener);
        else list.push(listener);
      }
      const max = target.getMaxListeners?.() ?? defaultMaxListeners;
      if (max > 0 && list.length > max && !list.warned) {
        list.warned = true;
        const warning = new Error(`Possible EventEmitter memory leak detected. ${list.length} ${String(type)} listeners added to ${target.constructor?.name === "EventEmitter" ? "[EventEmitter]" : `[${target.constructor?.name}]`}. MaxListeners is ${max}. Use emitter.setMaxListeners() to increase limit`);
        warning.name = "MaxListenersExceededWarning";
        warning.emitter = target;
        warning.type = type;
        warning.count = list.length;
        globalThis.process?.emitWarning?.(warning);
      }
    }
    return target;
  }

  function onceWrapper(target, type, listener) {
    const state = { fired: false, wrapFn: undefined, target, type, listener };
    const wrapped = function (...args) {
      if (!state.fired) {
        state.target.removeListener(state.type, state.wrapFn);
        state.fired = true;
        return Reflect.apply(state.listener, state.target, args);
      }
    };
    wrapped.listener = listener;
    state.wrapFn = wrapped;
    return wrapped;
  }

  function listenersOf(target, type, unwrap) {
    const list = target._events?.[type];
    if (list === undefined) return [];
    if (typeof list === "function") return unwrap ? [list.listener || list] : [list];
    return unwrap ? list.map((l) => l.listener || l) : list.slice();
  }

  Object.defineProperty(EventEmitter, "defaultMaxListeners", {
    enumerable: true,
    get: () => defaultMaxListeners,
    set: (n) => {
      defaultMaxListeners = n;
    },
  });
  Object.defineProperty(EventEmitter, "captureRejections", {
    enumerable: true,
    get: () => EventEmitter.prototype[kCapture],
    set: (value) => {
      EventEmitter.prototype[kCapture] = Boolean(value);
    },
  });
  EventEmitter.prototype[kCapture] = false;

  const abortError = (signal) => {
    const error = new Error("The operation was aborted");
    error.name = "AbortError";
    error.code = "ABORT_ERR";
    if (signal?.reason !== undefined) error.cause = signal.reason;
    return error;
  };

  // once(emitter, name) → a promise of the arguments of the next event;
  // rejected by an "error" event first.
  function once(emitter, name, options = {}) {
    const signal = options?.signal;
    if (signal?.aborted) return Promise.reject(abortError(signal));
    return new Promise((resolve, reject) => {
      if (typeof emitter.addEventListener === "function" && typeof emitter.on !== "function") {
        const listener = (...args) => resolve(args);
        emitter.addEventListener(name, listener, { once: true });
        return;
      }
      const errorListener = (error) => {
        emitter.removeListener(name, resolver);
        signal?.removeEventListener("abort", onAbort);
        reject(error);
      };
      const resolver = (...args) => {
        if (name !== "error") emitter.removeListener("error", errorListener);
        signal?.removeEventListener("abort", onAbort);
        resolve(args);
      };
      const onAbort = () => {
        emitter.removeListener(name, resolver);
        emitter.removeListener("error", errorListener);
        reject(abortError(signal));
      };
      emitter.once(name, resolver);
      if (name !== "error") emitter.once("error", errorListener);
      signal?.addEventListener("abort", onAbort, { once: true });
    });
  }

  // on(emitter, name) → an async iterator over the arguments of each event.
  function on(emitter, event, options = {}) {
    const signal = options?.signal;
    if (signal?.aborted) throw abortError(signal);
    const unconsumedEvents = [];
    const unconsumedPromises = [];
    let error = null;
    let finished = false;
    const eventHandler = (...args) => {
      const pending = unconsumedPromises.shift();
      if (pending) pending.resolve({ value: args, done: false });
      else unconsumedEvents.push(args);
    };
    const errorHandler = (err) => {
      finished = true;
      const pending = unconsumedPromises.shift();
      if (pending) pending.reject(err);
      else error = err;
      iterator.return();
    };
    const abortListener = () => errorHandler(abortError(signal));
    const iterator = {
      next() {
        const value = unconsumedEvents.shift();
        if (value) return Promise.resolve({ value, done: false });
        if (error) {
          const p = Promise.reject(error);
          error = null;
          return p;
        }
        if (finished) return Promise.resolve({ value: undefined, done: true });
        return new Promise((resolve, reject) => unconsumedPromises.push({ resolve, reject }));
      },
      return() {
        emitter.removeListener(event, eventHandler);
        emitter.removeListener("error", errorHandler);
        signal?.removeEventListener("abort", abortListener);
        finished = true;
        for (const promise of unconsumedPromises) promise.resolve({ value: undefined, done: true });
        return Promise.resolve({ value: undefined, done: true });
      },
      throw(err) {
        error = err;
        emitter.removeListener(event, eventHandler);
        emitter.removeListener("error", errorHandler);
      },
      [Symbol.asyncIterator]() {
        return this;
      },
    };
    emitter.on(event, eventHandler);
    if (event !== "error") emitter.on("error", errorHandler);
    signal?.addEventListener("abort", abortListener, { once: true });
    return iterator;
  }

  const getEventListeners = (emitter, type) => {
    if (typeof emitter.listeners === "function") return emitter.listeners(type);
    return [];
  };
  const setMaxListeners = (n = defaultMaxListeners, ...targets) => {
    if (targets.length === 0) defaultMaxListeners = n;
    for (const target of targets) target.setMaxListeners?.(n);
  };
  const listenerCount = (emitter, type) => emitter.listenerCount(type);

  Object.assign(EventEmitter, {
    EventEmitter,
    once,
    on,
    getEventListeners,
    setMaxListeners,
    listenerCount,
    errorMonitor,
    captureRejectionSymbol,
    usingDomains: false,
  });
  EventEmitter.EventEmitterAsyncResource = EventEmitter;
  return EventEmitter;
});
