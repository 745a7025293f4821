// node:diagnostics_channel — named channels that publish to subscribers.
(() => {
  "use strict";
  const channels = new Map();
  class Channel {
    constructor(name) {
      this.name = name;
      this._subscribers = [];
    }
    get hasSubscribers() {
      return this._subscribers.length > 0;
    }
    subscribe(fn) {
      this._subscribers.push(fn);
    }
    unsubscribe(fn) {
      const index = this._subscribers.indexOf(fn);
      if (index === -1) return false;
      this._subscribers.splice(index, 1);
      return true;
    }
    publish(message) {
      for (const fn of this._subscribers.slice()) fn(message, this.name);
    }
    bindStore() {}
    unbindStore() {}
    runStores(data, fn, thisArg, ...args) {
      this.publish(data);
      return fn.apply(thisArg, args);
    }
  }
  const channel = (name) => {
    let found = channels.get(name);
    if (found === undefined) {
      found = new Channel(name);
      channels.set(name, found);
    }
    return found;
  };
  const tracingChannel = (name) => {
    const parts = {};
    for (const event of ["start", "end", "asyncStart", "asyncEnd", "error"]) parts[event] = channel(`tracing:${name}:${event}`);
    return {
      ...parts,
      subscribe(handlers) {
        for (const [event, fn] of Object.entries(handlers)) parts[event]?.subscribe(fn);
      },
      unsubscribe(handlers) {
        for (const [event, fn] of Object.entries(handlers)) parts[event]?.unsubscribe(fn);
      },
      traceSync(fn, context = {}, thisArg, ...args) {
        parts.start.publish(context);
        try {
          return (context.result = fn.apply(thisArg, args));
        } catch (error) {
          context.error = error;
          parts.error.publish(context);
          throw error;
        } finally {
          parts.end.publish(context);
        }
      },
      tracePromise(fn, context = {}, thisArg, ...args) {
        return this.traceSync(fn, context, thisArg, ...args);
      },
      traceCallback(fn, position, context, thisArg, ...args) {
        return fn.apply(thisArg, args);
      },
      get hasSubscribers() {
        return Object.values(parts).some((c) => c.hasSubscribers);
      },
    };
  };
  return {
    channel,
    hasSubscribers: (name) => channels.get(name)?.hasSubscribers ?? false,
    subscribe: (name, fn) => channel(name).subscribe(fn),
    unsubscribe: (name, fn) => channel(name).unsubscribe(fn),
    tracingChannel,
    Channel,
  };
});
