// The channel between a parent and a child it forked, on either side: the
// parent's ChildProcess and the child's process get send, disconnect,
// connected and channel, and emit 'message' and 'disconnect'. Messages go as
// one line of JSON text each. The parent's channel keeps its loop alive
// until channel.unref(); the child's while its process has 'message' or
// 'disconnect' listeners, unless the script called channel.ref() or
// channel.unref(), which decide from then on.
((nodeNatives) => {
  "use strict";
  const natives = nodeNatives.ipcNatives();
  const codeError = (Kind, code, message) => Object.assign(new Kind(message), { code });
  const received = (value) => {
    if (typeof value === "function") return `function ${value.name}`;
    if (typeof value === "symbol") return `type symbol (${String(value)})`;
    return `type ${typeof value} (${String(value)})`;
  };
  const messageTypes = new Set(["string", "object", "number", "boolean"]);
  const nextTick = (...args) => globalThis.process.nextTick(...args);
  // Node's writes count as queued past this many bytes (send then returns false).
  const queueLimit = 65536 * 2;

  // The channel's handle as the script sees it (target.channel).
  class Control {
    #id;
    #fd;
    #refs = 0;
    #explicit = false;
    constructor(id, fd) {
      this.#id = id;
      this.#fd = fd;
    }
    get fd() {
      return this.#fd;
    }
    ref() {
      this.#explicit = true;
      natives.ipcRef(this.#id, true);
    }
    unref() {
      this.#explicit = true;
      natives.ipcRef(this.#id, false);
    }
    refCounted() {
      if (++this.#refs === 1 && !this.#explicit) natives.ipcRef(this.#id, true);
    }
    unrefCounted() {
      if (--this.#refs === 0 && !this.#explicit) natives.ipcRef(this.#id, false);
    }
  }

  // Gives target (an EventEmitter) the channel over the socket fd; counted:
  // the child's rule of references. onEnd runs once the channel ended, after
  // 'disconnect'. Returns catchUp(callback), which runs callback once what
  // is readable now was emitted (or the channel ended).
  return (target, fd, { counted = false, onEnd = () => {} } = {}) => {
    let ended = false;
    let caughtUp = [];
    const settleCatchUp = () => {
      const callbacks = caughtUp;
      caughtUp = [];
      for (const callback of callbacks) nextTick(callback);
    };
    let written = []; // callbacks of sends whose bytes wait in the queue
    const settle = (error) => {
      const callbacks = written;
      written = [];
      for (const callback of callbacks) callback(error);
    };
    const onEvent = (kind, lines) => {
      if (kind === 1) {
        for (const line of lines) {
          const message = JSON.parse(line);
          const internal = typeof message?.cmd === "string" && message.cmd.startsWith("NODE_");
          nextTick(() => target.emit(internal ? "internalMessage" : "message", message, undefined));
        }
      } else if (kind === 2) {
        settle(null);
      } else if (kind === 4) {
        settleCatchUp();
      } else {
        ended = true;
        settle(null);
        if (target.connected) disconnect();
        nextTick(onEnd);
        settleCatchUp();
      }
    };
    const id = natives.ipcOpen(fd, onEvent);
    const control = new Control(id, fd);
    if (counted) {
      const counts = (name) => name === "message" || name === "disconnect";
      target.on("newListener", (name) => counts(name) && control.refCounted());
      target.on("removeListener", (name) => counts(name) && control.unrefCounted());
      for (const name of ["message", "disconnect"]) {
        for (let i = target.listenerCount(name); i > 0; i--) control.refCounted();
      }
    } else {
      natives.ipcRef(id, true);
    }

    const disconnect = () => {
      target.connected = false;
      target.channel = null;
      natives.ipcClose(id);
      nextTick(() => target.emit("disconnect"));
    };
    target.connected = true;
    target.channel = control;
    target.send = function send(message, handle, options, callback) {
      if (typeof handle === "function") {
        callback = handle;
        handle = undefined;
      } else if (typeof options === "function") {
        callback = options;
      }
      if (!target.connected) {
        const error = codeError(Error, "ERR_IPC_CHANNEL_CLOSED", "Channel closed");
        if (typeof callback === "function") nextTick(callback, error);
        else nextTick(() => target.emit("error", error));
        return false;
      }
      if (message === undefined) throw codeError(TypeError, "ERR_MISSING_ARGS", 'The "message" argument must be specified');
      if (!messageTypes.has(typeof message)) {
        throw codeError(TypeError, "ERR_INVALID_ARG_TYPE", `The "message" argument must be one of type string, object, number, or boolean. Received ${received(message)}`);
      }
      // Handles (sockets, servers) do not travel over qv's channel.
      if (handle) throw codeError(TypeError, "ERR_INVALID_HANDLE_TYPE", "This handle type cannot be sent");
      const queued = natives.ipcSend(id, JSON.stringify(message) + "\n");
      if (typeof callback === "function") {
        if (queued === 0) setImmediate(callback, null);
        else written.push(callback);
      }
      return queued < queueLimit;
    };
    target.disconnect = function () {
      if (!target.connected) {
        target.emit("error", codeError(Error, "ERR_IPC_DISCONNECTED", "IPC channel is already disconnected"));
        return;
      }
      disconnect();
    };
    return (callback) => {
      if (ended) return nextTick(callback);
      caughtUp.push(callback);
      natives.ipcCatchUp(id);
    };
  };
});
