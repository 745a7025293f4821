// Bootstrap of every engine session: takes the host object away from the
// global scope, sets the globals console and QV, and returns the bridge that
// the HTTP host calls for each request.
(() => {
  "use strict";
  const host = globalThis.__qvHost;
  delete globalThis.__qvHost;

  // Listener id → request handler.
  const routes = new Map();

  const formatAsIs = (item) => {
    if (item instanceof Error) return String(item) + "\n" + (item.stack ?? "");
    if (item !== null && typeof item === "object") {
      try {
        const json = JSON.stringify(item);
        if (json !== undefined) return json;
      } catch {
        // cycles, BigInt members and the like fall back to the string form
      }
      return String(item);
    }
    return String(item);
  };
  // A value whose every reading throws (a hostile proxy, a throwing
  // toString) is printed as a placeholder: printing never throws.
  const format = (item) => {
    try {
      return formatAsIs(item);
    } catch {
      return "[value that cannot be printed]";
    }
  };

  const print = (toError, args) => host.print(toError, args.map(format).join(" "));

  globalThis.console = {
    log: (...args) => print(false, args),
    info: (...args) => print(false, args),
    warn: (...args) => print(true, args),
    error: (...args) => print(true, args),
  };

  const listen = (hostname, port, handler) => {
    if (
      typeof hostname !== "string" ||
      !Number.isInteger(port) ||
      port < 0 ||
      port > 65535 ||
      typeof handler !== "function"
    ) {
      throw new TypeError("Expected a hostname, TCP port and request handler");
    }
    const server = host.listen(hostname, port);
    const id = server.id;
    routes.set(id, handler);
    return {
      port: server.port,
      close() {
        if (routes.delete(id)) host.close(id);
      },
    };
  };

  // The web globals: the host defines each on first use, from the exports of
  // the embedded script of its group.
  const groups = new Map();
  let natives;
  const load = (group) => {
    let exports = groups.get(group);
    if (exports === undefined) {
      natives ??= host.webNatives();
      exports = host.loadGlobal(group)(natives, load);
      groups.set(group, exports);
    }
    return exports;
  };
  host.defineLazyGlobals(load);

  // The scripts of the test API ("testing/suite", "testing/expect", ...),
  // through which the module "qv:test" loads them.
  const loadTesting = (name) => load("testing/" + name);
  loadTesting.loaded = (name) => groups.has("testing/" + name);
  Object.defineProperty(globalThis, Symbol.for("qv.testing"), { value: loadTesting });
  // In a test run, the test API is global as well, made on first use.
  if (host.testRun) {
    const testGlobals = {
      suite: ["describe", "it", "test", "beforeAll", "afterAll", "beforeEach", "afterEach"],
      expect: ["expect"],
      mocks: ["jest", "vi"],
    };
    for (const [script, names] of Object.entries(testGlobals)) {
      for (const name of names) {
        const define = (value) =>
          Object.defineProperty(globalThis, name, { value, writable: true, configurable: true });
        Object.defineProperty(globalThis, name, {
          configurable: true,
          get: () => (define(loadTesting(script)[name]), globalThis[name]),
          set: define,
        });
      }
    }
  }

  globalThis.QV = Object.freeze({
    version: host.version,
    args: Object.freeze(host.args),
    readText: host.readText,
    writeText: host.writeText,
    listen,
  });

  return {
    // A response (or network error) of the fetch global's request id.
    fetchSettled(id, response) {
      load("fetch").settle(id, response);
    },
    dispatch(server, id, request) {
      try {
        const handler = routes.get(server);
        if (handler === undefined) {
          throw new TypeError(`no request handler: the server of this connection (listener ${server}) is closed`);
        }
        const handlerReply = handler(request);
        // A plain reply is read at once when awaiting it could change nothing.
        if (host.replyAtOnce(id, handlerReply)) return;
        return this.settle(id, handlerReply);
      } catch (error) {
        return this.fail(id, error);
      }
    },
    // What the handler returned, once awaited: read directly when it is a
    // plain reply, otherwise through its JSON text.
    async settle(id, handlerReply) {
      try {
        const result = await handlerReply;
        if (host.reply(id, result)) return;
        host.respond(id, JSON.stringify(result));
      } catch (error) {
        this.fail(id, error);
      }
    },
    // A handler that failed gets a 500 reply and its error goes to stderr.
    // Async, so that an error thrown here becomes a rejected promise.
    async fail(id, error) {
      try {
        console.error(error);
      } finally {
        host.respond(id, '{"status":500,"body":"Internal Server Error"}');
      }
    },
  };
})();
