// The Event, CustomEvent, EventTarget, AbortController and AbortSignal
// globals, after the DOM Standard. There is no tree: an event reaches only
// the target it is dispatched at. An exception thrown by a listener does not
// stop the other listeners; it is rethrown afterwards as an uncaught error.
((natives, load) => {
  "use strict";
  const { unrefTimer } = natives;
  const { requireArguments, isObject, finishClass } = load("webidl");

  const NONE = 0, CAPTURING_PHASE = 1, AT_TARGET = 2, BUBBLING_PHASE = 3;
  const phases = { NONE, CAPTURING_PHASE, AT_TARGET, BUBBLING_PHASE };
  const timeOrigin = performance.now();

  // Set by the static blocks: what dispatch needs of an event's private state.
  let isDispatching, beginDispatch, endDispatch, stopsImmediately, setPassive, markTrusted;

  class Event {
    #type;
    #bubbles;
    #cancelable;
    #composed;
    #target = null;
    #currentTarget = null;
    #phase = NONE;
    #stopPropagation = false;
    #stopImmediate = false;
    #canceled = false;
    #inPassiveListener = false;
    #dispatching = false;
    #trusted = false;
    #timeStamp = performance.now() - timeOrigin;

    constructor(type, eventInitDict = undefined) {
      requireArguments(arguments.length, 1, "Event constructor");
      this.#type = String(type);
      this.#bubbles = Boolean(eventInitDict?.bubbles);
      this.#cancelable = Boolean(eventInitDict?.cancelable);
      this.#composed = Boolean(eventInitDict?.composed);
    }

    static {
      isDispatching = (event) => event.#dispatching;
      beginDispatch = (event, target) => {
        event.#dispatching = true;
        event.#target = target;
        event.#currentTarget = target;
        event.#phase = AT_TARGET;
      };
      endDispatch = (event) => {
        event.#dispatching = false;
        event.#currentTarget = null;
        event.#phase = NONE;
        event.#stopPropagation = false;
        event.#stopImmediate = false;
      };
      stopsImmediately = (event) => event.#stopImmediate;
      setPassive = (event, passive) => {
        event.#inPassiveListener = passive;
      };
      markTrusted = (event) => {
        event.#trusted = true;
        return event;
      };
    }

    get type() {
      return this.#type;
    }
    get target() {
      return this.#target;
    }
    get srcElement() {
      return this.#target;
    }
    get currentTarget() {
      return this.#currentTarget;
    }
    composedPath() {
      return this.#dispatching ? [this.#currentTarget] : [];
    }
    get eventPhase() {
      return this.#phase;
    }
    stopPropagation() {
      this.#stopPropagation = true;
    }
    get cancelBubble() {
      return this.#stopPropagation;
    }
    set cancelBubble(value) {
      if (value) this.#stopPropagation = true;
    }
    stopImmediatePropagation() {
      this.#stopPropagation = true;
      this.#stopImmediate = true;
    }
    get bubbles() {
      return this.#bubbles;
    }
    get cancelable() {
      return this.#cancelable;
    }
    get returnValue() {
      return !this.#canceled;
    }
    set returnValue(value) {
      if (!value) this.preventDefault();
    }
    preventDefault() {
      if (this.#cancelable && !this.#inPassiveListener) this.#canceled = true;
    }
    get defaultPrevented() {
      return this.#canceled;
    }
    get composed() {
      return this.#composed;
    }
    get isTrusted() {
      return this.#trusted;
    }
    get timeStamp() {
      return this.#timeStamp;
    }
    initEvent(type, bubbles = false, cancelable = false) {
      requireArguments(arguments.length, 1, "Event.initEvent");
      if (this.#dispatching) return;
      this.#type = String(type);
      this.#bubbles = Boolean(bubbles);
      this.#cancelable = Boolean(cancelable);
      this.#stopPropagation = false;
      this.#stopImmediate = false;
      this.#canceled = false;
      this.#target = null;
    }
  }
  for (const [name, value] of Object.entries(phases)) {
    Object.defineProperty(Event, name, { value, enumerable: true });
    Object.defineProperty(Event.prototype, name, { value, enumerable: true });
  }

  class CustomEvent extends Event {
    #detail;
    constructor(type, eventInitDict = undefined) {
      super(type, eventInitDict);
      this.#detail = eventInitDict?.detail ?? null;
    }
    get detail() {
      return this.#detail;
    }
    initCustomEvent(type, bubbles = false, cancelable = false, detail = null) {
      this.initEvent(type, bubbles, cancelable);
      this.#detail = detail;
    }
  }

  // Listener options: a boolean (capture) or an object.
  const flattenOptions = (options) => {
    if (!isObject(options)) return { capture: Boolean(options), once: false, passive: false, signal: null };
    const signal = options.signal;
    if (signal !== undefined && !(signal instanceof AbortSignal)) {
      throw new TypeError("EventTarget.addEventListener: options.signal must be an AbortSignal");
    }
    return {
      capture: Boolean(options.capture),
      once: Boolean(options.once),
      passive: Boolean(options.passive),
      signal: signal ?? null,
    };
  };

  const reportError = (error) => queueMicrotask(() => {
    throw error;
  });

  class EventTarget {
    #listeners = new Map(); // type → [{callback, capture, once, passive, removed}]

    addEventListener(type, callback, options = undefined) {
      requireArguments(arguments.length, 2, "EventTarget.addEventListener");
      type = String(type);
      const { capture, once, passive, signal } = flattenOptions(options);
      if (callback === null || callback === undefined) return;
      if (!isObject(callback)) throw new TypeError("EventTarget.addEventListener: listener must be an object or a function");
      if (signal?.aborted) return;
      let list = this.#listeners.get(type);
      if (list === undefined) this.#listeners.set(type, (list = []));
      if (list.some((l) => l.callback === callback && l.capture === capture)) return;
      const listener = { callback, capture, once, passive, removed: false };
      list.push(listener);
      if (signal !== null) {
        addAbortAlgorithm(signal, () => this.#remove(type, listener));
      }
    }

    removeEventListener(type, callback, options = undefined) {
      requireArguments(arguments.length, 2, "EventTarget.removeEventListener");
      type = String(type);
      const capture = isObject(options) ? Boolean(options.capture) : Boolean(options);
      const list = this.#listeners.get(type);
      const listener = list?.find((l) => l.callback === callback && l.capture === capture);
      if (listener !== undefined) this.#remove(type, listener);
    }

    #remove(type, listener) {
      listener.removed = true;
      const list = this.#listeners.get(type);
      if (list === undefined) return;
      const index = list.indexOf(listener);
      if (index >= 0) list.splice(index, 1);
      if (list.length === 0) this.#listeners.delete(type);
    }

    dispatchEvent(event) {
      requireArguments(arguments.length, 1, "EventTarget.dispatchEvent");
      if (!(event instanceof Event)) throw new TypeError("EventTarget.dispatchEvent: event must be an Event");
      if (isDispatching(event)) {
        throw new DOMException("The event is already being dispatched.", "InvalidStateError");
      }
      beginDispatch(event, this);
      try {
        const list = this.#listeners.get(event.type);
        // Listeners added during the dispatch do not run; removed ones no longer do.
        for (const listener of list === undefined ? [] : [...list]) {
          if (listener.removed) continue;
          if (listener.once) this.#remove(event.type, listener);
          setPassive(event, listener.passive);
          try {
            const { callback } = listener;
            if (typeof callback === "function") {
              callback.call(this, event);
            } else {
              const handleEvent = callback.handleEvent;
              if (typeof handleEvent !== "function") throw new TypeError("handleEvent is not a function");
              handleEvent.call(callback, event);
            }
          } catch (error) {
            reportError(error);
          }
          setPassive(event, false);
          if (stopsImmediately(event)) break;
        }
      } finally {
        endDispatch(event);
      }
      return !event.defaultPrevented;
    }
  }

  // An on<type> event handler attribute over addEventListener.
  const defineHandler = (klass, type) => {
    const handlers = new WeakMap(); // target → {value, listener}
    Object.defineProperty(klass.prototype, `on${type}`, {
      get() {
        return handlers.get(this)?.value ?? null;
      },
      set(value) {
        let record = handlers.get(this);
        if (record === undefined) {
          record = { value: null, listener: null };
          handlers.set(this, record);
        }
        record.value = typeof value === "function" || isObject(value) ? value : null;
        if (record.value !== null && record.listener === null) {
          record.listener = (event) => {
            const handler = record.value;
            if (typeof handler === "function") {
              const result = handler.call(this, event);
              if (result === false) event.preventDefault();
            }
          };
          this.addEventListener(type, record.listener);
        }
      },
      enumerable: true,
      configurable: true,
    });
  };

  const token = Symbol("AbortSignal");
  const abortAlgorithms = new WeakMap(); // signal → [algorithm]

  // Runs algorithm when signal aborts (not if it has already).
  function addAbortAlgorithm(signal, algorithm) {
    if (signal.aborted) return;
    let list = abortAlgorithms.get(signal);
    if (list === undefined) abortAlgorithms.set(signal, (list = []));
    list.push(algorithm);
  }

  let signalAbort, newSignal, detachSignal;

  class AbortSignal extends EventTarget {
    #aborted = false;
    #reason = undefined;
    #sources = null; // for a dependent signal (AbortSignal.any): the signals it follows
    #dependents = null; // the dependent signals that follow this one

    constructor(key = undefined) {
      if (key !== token) throw new TypeError("Illegal constructor");
      super();
    }

    static {
      newSignal = () => new AbortSignal(token);
      // A dependent signal that nothing can reach any more (the private one of
      // a settled fetch) stops following its sources, which would keep it alive.
      detachSignal = (signal) => {
        for (const source of signal.#sources ?? []) source.#dependents?.delete(signal);
        signal.#sources = null;
      };
      signalAbort = (signal, reason) => {
        if (signal.#aborted) return;
        signal.#aborted = true;
        signal.#reason = reason === undefined ? new DOMException("This operation was aborted", "AbortError") : reason;
        const dependents = [];
        for (const dependent of signal.#dependents ?? []) {
          if (dependent.#aborted) continue;
          dependent.#aborted = true;
          dependent.#reason = signal.#reason;
          dependents.push(dependent);
        }
        signal.#dependents = null;
        runAbortSteps(signal);
        for (const dependent of dependents) runAbortSteps(dependent);
      };
    }

    // A signal that aborts as soon as one of signals does.
    static any(signals) {
      requireArguments(arguments.length, 1, "AbortSignal.any");
      const list = [...signals];
      for (const signal of list) {
        if (!(signal instanceof AbortSignal)) throw new TypeError("AbortSignal.any: every item must be an AbortSignal");
      }
      const result = new AbortSignal(token);
      const aborted = list.find((signal) => signal.#aborted);
      if (aborted !== undefined) {
        result.#aborted = true;
        result.#reason = aborted.#reason;
        return result;
      }
      result.#sources = new Set();
      for (const signal of list) {
        for (const source of signal.#sources ?? [signal]) {
          result.#sources.add(source);
          (source.#dependents ??= new Set()).add(result);
        }
      }
      return result;
    }

    static abort(reason = undefined) {
      const signal = new AbortSignal(token);
      signalAbort(signal, reason);
      return signal;
    }

    // A signal that aborts with a "TimeoutError" after ms milliseconds. Its
    // timer does not keep the session alive by itself.
    static timeout(ms) {
      requireArguments(arguments.length, 1, "AbortSignal.timeout");
      const delay = Number(ms);
      if (!Number.isFinite(delay) || delay < 0 || delay > Number.MAX_SAFE_INTEGER) {
        throw new TypeError("AbortSignal.timeout: ms must be a non-negative integer");
      }
      const signal = new AbortSignal(token);
      const id = setTimeout(() => {
        signalAbort(signal, new DOMException("The operation was aborted due to timeout", "TimeoutError"));
      }, Math.trunc(delay));
      unrefTimer(id);
      return signal;
    }

    get aborted() {
      return this.#aborted;
    }
    get reason() {
      return this.#reason;
    }
    throwIfAborted() {
      if (this.#aborted) throw this.#reason;
    }
  }

  function runAbortSteps(signal) {
    const algorithms = abortAlgorithms.get(signal) ?? [];
    abortAlgorithms.delete(signal);
    for (const algorithm of algorithms) {
      try {
        algorithm();
      } catch (error) {
        reportError(error);
      }
    }
    signal.dispatchEvent(markTrusted(new Event("abort")));
  }

  defineHandler(AbortSignal, "abort");

  class AbortController {
    #signal = newSignal();
    get signal() {
      return this.#signal;
    }
    abort(reason = undefined) {
      signalAbort(this.#signal, reason);
    }
  }

  return {
    Event: finishClass(Event),
    CustomEvent: finishClass(CustomEvent),
    EventTarget: finishClass(EventTarget),
    AbortSignal: finishClass(AbortSignal),
    AbortController: finishClass(AbortController),
    addAbortAlgorithm,
    signalAbort,
    newSignal,
    detachSignal,
  };
});
