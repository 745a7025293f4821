// node:async_hooks — AsyncLocalStorage, whose store is carried across awaits
// and into callbacks scheduled inside run(), and AsyncResource.
((natives, require) => {
  "use strict";
  // The stores of the running context: a map from each storage to its value.
  let current = new Map();
  const NativePromise = Promise;
  const originalThen = NativePromise.prototype.then;
  let patched = false;
  // Reactions run with the context in which they were registered.
  const bind = (fn, context) =>
    typeof fn !== "function"
      ? fn
      : function (...args) {
          const previous = current;
          current = context;
          try {
            return fn.apply(this, args);
          } finally {
            current = previous;
          }
        };
  const patch = () => {
    if (patched) return;
    patched = true;
    NativePromise.prototype.then = function (onFulfilled, onRejected) {
      return originalThen.call(this, bind(onFulfilled, current), bind(onRejected, current));
    };
    for (const name of ["setTimeout", "setInterval", "setImmediate", "queueMicrotask"]) {
      const original = globalThis[name];
      if (typeof original !== "function") continue;
      globalThis[name] = function (callback, ...args) {
        return original.call(this, bind(callback, current), ...args);
      };
    }
    const process = globalThis.process;
    const nextTick = process.nextTick;
    process.nextTick = (callback, ...args) => nextTick(bind(callback, current), ...args);
  };

  class AsyncLocalStorage {
    constructor() {
      patch();
      this.enabled = false;
    }
    getStore() {
      return current.get(this);
    }
    run(store, callback, ...args) {
      const previous = current;
      current = new Map(previous);
      current.set(this, store);
      try {
        return callback(...args);
      } finally {
        current = previous;
      }
    }
    exit(callback, ...args) {
      const previous = current;
      current = new Map(previous);
      current.delete(this);
      try {
        return callback(...args);
      } finally {
        current = previous;
      }
    }
    enterWith(store) {
      current = new Map(current);
      current.set(this, store);
    }
    disable() {
      current = new Map(current);
      current.delete(this);
    }
    static bind(fn) {
      return bind(fn, current);
    }
    static snapshot() {
      const context = current;
      return (fn, ...args) => bind(fn, context)(...args);
    }
  }
  class AsyncResource {
    constructor(type) {
      this.type = type;
      this.context = current;
    }
    runInAsyncScope(fn, thisArg, ...args) {
      return bind(fn, this.context).apply(thisArg, args);
    }
    bind(fn) {
      return bind(fn, this.context);
    }
    emitDestroy() {
      return this;
    }
    asyncId() {
      return 1;
    }
    triggerAsyncId() {
      return 0;
    }
    static bind(fn, type) {
      return new AsyncResource(type).bind(fn);
    }
  }
  const createHook = () => ({ enable() { return this; }, disable() { return this; } });
  return { AsyncLocalStorage, AsyncResource, createHook, executionAsyncId: () => 1, triggerAsyncId: () => 0, executionAsyncResource: () => ({}) };
});
