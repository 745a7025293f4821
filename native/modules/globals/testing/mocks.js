// Mock functions (fn, with the calls and results they record and the ways to
// make them return or throw), spies on methods (spyOn), fake timers over the
// timer globals and Date, and the `jest` and `vi` objects that gather them.
((natives, load) => {
  "use strict";

  // Every mock made, for clearAllMocks and its kin; how each spy puts the
  // original back.
  const mocks = new Set();
  const restorers = new WeakMap();
  const spy = (original, restore) => {
    const mock = fn(original).mockName("spy");
    restorers.set(mock, restore);
    return mock;
  };

  function fn(implementation) {
    let defaultImplementation = implementation;
    let onceImplementations = [];
    let name = "jest.fn()";
    const state = () => ({ calls: [], results: [], instances: [], contexts: [], invocationCallOrder: [], lastCall: undefined });

    const mock = function (...args) {
      const record = mock.mock;
      record.calls.push(args);
      record.lastCall = args;
      record.contexts.push(this);
      record.instances.push(new.target ? this : undefined);
      record.invocationCallOrder.push(++callOrder);
      const result = { type: "incomplete", value: undefined };
      record.results.push(result);
      const impl = onceImplementations.length > 0 ? onceImplementations.shift() : defaultImplementation;
      try {
        const value = impl === undefined ? undefined : new.target ? Reflect.construct(impl, args, new.target) : impl.apply(this, args);
        result.type = "return";
        result.value = value;
        return value;
      } catch (error) {
        result.type = "throw";
        result.value = error;
        throw error;
      }
    };
    mock._isMockFunction = true;
    mock.mock = state();
    mock.getMockName = () => name;
    mock.mockName = (value) => ((name = value), mock);
    mock.getMockImplementation = () => defaultImplementation;
    mock.mockImplementation = (impl) => ((defaultImplementation = impl), mock);
    mock.mockImplementationOnce = (impl) => (onceImplementations.push(impl), mock);
    mock.mockReturnValue = (value) => mock.mockImplementation(() => value);
    mock.mockReturnValueOnce = (value) => mock.mockImplementationOnce(() => value);
    mock.mockResolvedValue = (value) => mock.mockImplementation(() => Promise.resolve(value));
    mock.mockResolvedValueOnce = (value) => mock.mockImplementationOnce(() => Promise.resolve(value));
    mock.mockRejectedValue = (value) => mock.mockImplementation(() => Promise.reject(value));
    mock.mockRejectedValueOnce = (value) => mock.mockImplementationOnce(() => Promise.reject(value));
    mock.mockReturnThis = () => mock.mockImplementation(function () {
      return this;
    });
    mock.withImplementation = (impl, callback) => {
      const previous = defaultImplementation;
      defaultImplementation = impl;
      const done = () => {
        defaultImplementation = previous;
      };
      const outcome = callback();
      if (typeof outcome?.then === "function") return outcome.finally(done);
      done();
      return undefined;
    };
    mock.mockClear = () => ((mock.mock = state()), mock);
    mock.mockReset = () => {
      mock.mockClear();
      defaultImplementation = undefined;
      onceImplementations = [];
      return mock;
    };
    mock.mockRestore = () => {
      mock.mockReset();
      restorers.get(mock)?.();
      mocks.delete(mock);
    };
    mocks.add(mock);
    return mock;
  }
  let callOrder = 0;

  // Replaces object[method] (or its getter or setter) with a mock that calls
  // through to the original until told otherwise.
  const spyOn = (object, method, accessType) => {
    if (object === null || (typeof object !== "object" && typeof object !== "function")) {
      throw new TypeError("spyOn could not find an object to spy upon");
    }
    let owner = object;
    let descriptor;
    while (owner && !(descriptor = Object.getOwnPropertyDescriptor(owner, method))) owner = Object.getPrototypeOf(owner);
    if (!descriptor) throw new TypeError(`${String(method)} property does not exist`);
    if (accessType === "get" || accessType === "set") {
      const original = descriptor[accessType];
      const mock = spy(original, () => Object.defineProperty(object, method, descriptor));
      Object.defineProperty(object, method, { ...descriptor, [accessType]: mock, configurable: true });
      return mock;
    }
    const original = descriptor.value;
    if (typeof original !== "function") throw new TypeError(`Cannot spy on the ${String(method)} property because it is not a function; ${typeof original} given instead`);
    if (original._isMockFunction) return original;
    const ownDescriptor = owner === object ? descriptor : undefined;
    const mock = spy(original, () => {
      if (ownDescriptor) Object.defineProperty(object, method, ownDescriptor);
      else delete object[method];
    });
    Object.defineProperty(object, method, { value: mock, writable: true, enumerable: descriptor.enumerable, configurable: true });
    return mock;
  };

  // Fake timers: a clock that moves only when told, over the timer globals
  // and Date, installed until useRealTimers.
  const timers = (() => {
    let installed;
    let now = 0;
    let nextId = 1;
    const queue = new Map(); // id → { callback, args, at, every }

    const add = (callback, delay, args, every) => {
      const id = nextId++;
      const ms = Math.max(0, Number(delay) || 0);
      queue.set(id, { callback, args, at: now + ms, every: every ? Math.max(1, ms) : 0, order: id });
      return id;
    };
    const next = (limit) => {
      let found;
      for (const [id, timer] of queue) {
        if (timer.at > limit) continue;
        if (!found || timer.at < found[1].at || (timer.at === found[1].at && timer.order < found[1].order)) found = [id, timer];
      }
      return found;
    };
    const fire = ([id, timer]) => {
      now = Math.max(now, timer.at);
      if (timer.every) {
        timer.at += timer.every;
        timer.order = nextId++;
      } else {
        queue.delete(id);
      }
      if (typeof timer.callback === "function") timer.callback(...timer.args);
    };

    const fakeDate = (RealDate) => {
      class Date extends RealDate {
        constructor(...args) {
          if (args.length === 0) super(now);
          else super(...args);
        }
        static now() {
          return now;
        }
      }
      return Date;
    };

    const names = ["setTimeout", "clearTimeout", "setInterval", "clearInterval", "Date"];
    return {
      use(options = {}) {
        // The test runner keeps the real timers for its time-outs.
        load("testing/suite");
        if (!installed) {
          installed = {};
          for (const name of names) installed[name] = Object.getOwnPropertyDescriptor(globalThis, name);
          now = installed.Date ? installed.Date.value.now() : 0;
        }
        if (options.now !== undefined) now = Number(options.now);
        const fakes = {
          setTimeout: (callback, delay, ...args) => add(callback, delay, args, false),
          clearTimeout: (id) => queue.delete(id),
          setInterval: (callback, delay, ...args) => add(callback, delay, args, true),
          clearInterval: (id) => queue.delete(id),
          Date: fakeDate(installed.Date.value),
        };
        for (const name of names) {
          Object.defineProperty(globalThis, name, { value: fakes[name], writable: true, configurable: true });
        }
      },
      useReal() {
        if (!installed) return;
        for (const name of names) {
          if (installed[name]) Object.defineProperty(globalThis, name, installed[name]);
          else delete globalThis[name];
        }
        installed = undefined;
        queue.clear();
      },
      isFake: () => installed !== undefined,
      advanceBy(ms) {
        const until = now + Math.max(0, Number(ms) || 0);
        for (let timer; (timer = next(until));) fire(timer);
        now = until;
      },
      runAll() {
        for (let count = 0; queue.size > 0; count++) {
          if (count >= 100000) throw new Error("Aborting after running 100000 timers, assuming an infinite loop!");
          fire(next(Infinity));
        }
      },
      runPending() {
        const pending = [...queue.keys()];
        const limit = Math.max(now, ...[...queue.values()].map((timer) => timer.at));
        for (let timer; (timer = next(limit)) && pending.includes(timer[0]);) {
          if (timer[1].every) pending.splice(pending.indexOf(timer[0]), 1);
          fire(timer);
        }
      },
      advanceToNext(steps = 1) {
        for (let i = 0; i < steps; i++) {
          const timer = next(Infinity);
          if (!timer) break;
          fire(timer);
        }
      },
      count: () => queue.size,
      clear: () => queue.clear(),
      setNow(time) {
        now = time instanceof Date ? time.getTime() : Number(time);
      },
      now: () => now,
    };
  })();

  const isMockFunction = (value) => typeof value === "function" && value._isMockFunction === true;

  // The helpers as `jest` and `vi` gather them; each timer method returns the object, for chains.
  const helpers = (self) => ({
    fn,
    spyOn,
    isMockFunction,
    mocked: (value) => value,
    clearAllMocks: () => (mocks.forEach((mock) => mock.mockClear()), self()),
    resetAllMocks: () => (mocks.forEach((mock) => mock.mockReset()), self()),
    restoreAllMocks: () => ([...mocks].forEach((mock) => mock.mockRestore()), self()),
    useFakeTimers: (options) => (timers.use(options), self()),
    useRealTimers: () => (timers.useReal(), self()),
    isFakeTimers: () => timers.isFake(),
    advanceTimersByTime: (ms) => (timers.advanceBy(ms), self()),
    advanceTimersToNextTimer: (steps) => (timers.advanceToNext(steps), self()),
    runAllTimers: () => (timers.runAll(), self()),
    runOnlyPendingTimers: () => (timers.runPending(), self()),
    clearAllTimers: () => (timers.clear(), self()),
    getTimerCount: () => timers.count(),
    setSystemTime: (time) => (timers.setNow(time), self()),
    now: () => timers.now(),
    setTimeout: (ms) => (load("testing/suite").setDefaultTimeout(ms), self()),
  });
  const jest = helpers(() => jest);
  const vi = helpers(() => vi);
  // vitest's names for two of them.
  vi.advanceTimersToNextTimer = jest.advanceTimersToNextTimer;
  vi.isMockFunction = isMockFunction;

  // As a module exports it, `mock` is fn with the restoring helpers beside it.
  fn.restore = () => jest.restoreAllMocks();
  fn.clearAllMocks = () => jest.clearAllMocks();

  return { fn, spyOn, jest, vi };
});
