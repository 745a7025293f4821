// Bootstrap of every engine session: takes the bindings object away from the
// global scope, sets the globals console and QV, and returns the bridge that
// the HTTP area calls for each request.
(() => {
  "use strict";
  const bindings = globalThis.__qvBindings;
  delete globalThis.__qvBindings;

  // Listener id → request handler of QV.listen; of QV.serve, → {handler,
  // hostname, port}.
  const routes = new Map();
  const webRoutes = new Map();
  // Request id of QV.serve → the AbortController of its signal, until the
  // reply is handed over or its stream has ended.
  const webRequests = new Map();
  // Request id → {reader, drained}: a reply whose body streams, and the
  // resolver of its wait for the connection to take what was pushed.
  const replyStreams = new Map();
  // The Response global's class once the fetch group is loaded: before, no
  // handler can return a Response.
  let ResponseClass = null;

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

  const print = (toError, args) => bindings.print(toError, args.map(format).join(" "));

  globalThis.console = {
    log: (...args) => print(false, args),
    info: (...args) => print(false, args),
    warn: (...args) => print(true, args),
    error: (...args) => print(true, args),
  };

  const open = (hostname, port, handler, table) => {
    if (
      typeof hostname !== "string" ||
      !Number.isInteger(port) ||
      port < 0 ||
      port > 65535 ||
      typeof handler !== "function"
    ) {
      throw new TypeError("Expected a hostname, TCP port and request handler");
    }
    const server = bindings.listen(hostname, port, table === webRoutes);
    const id = server.id;
    table.set(id, table === routes ? handler : { handler, hostname, port: server.port });
    return {
      port: server.port,
      close() {
        if (table.delete(id)) bindings.close(id);
      },
    };
  };

  const listen = (hostname, port, handler) => open(hostname, port, handler, routes);

  // serve(handler) or serve({hostname, port}, handler): the handler takes a
  // web Request and returns a Response or a promise of one.
  const serve = (options, handler) => {
    if (typeof options === "function" && handler === undefined) {
      handler = options;
      options = undefined;
    }
    const hostname = options?.hostname === undefined ? "127.0.0.1" : options.hostname;
    const port = options?.port === undefined ? 3000 : options.port;
    return open(hostname, port, handler, webRoutes);
  };

  // The web globals: the host defines each on first use, from the exports of
  // the embedded script of its group.
  const groups = new Map();
  let natives;
  const load = (group) => {
    let exports = groups.get(group);
    if (exports === undefined) {
      natives ??= bindings.webNatives();
      exports = bindings.loadGlobal(group)(natives, load);
      groups.set(group, exports);
      if (group === "fetch") ResponseClass = exports.Response;
    }
    return exports;
  };
  bindings.defineLazyGlobals(load);

  // The Node built-ins: each is made from its embedded script on first
  // require, through the hidden function that bundles call; process, Buffer
  // and the other Node globals are made on first use.
  const nodeModules = new Map();
  // Built-ins that are a member of another: name → [module, member].
  const nodeMembers = {
    sys: ["util"],
    "assert/strict": ["assert", "strict"],
    "fs/promises": ["fs", "promises"],
    "path/posix": ["path", "posix"],
    "path/win32": ["path", "win32"],
    "readline/promises": ["readline", "promises"],
    "stream/promises": ["stream", "promises"],
    "timers/promises": ["timers", "promises"],
    "util/types": ["util", "types"],
    _stream_duplex: ["stream", "Duplex"],
    _stream_passthrough: ["stream", "PassThrough"],
    _stream_readable: ["stream", "Readable"],
    _stream_transform: ["stream", "Transform"],
    _stream_writable: ["stream", "Writable"],
  };
  let nodeNatives;
  const webNatives = () => (natives ??= bindings.webNatives());
  const requireNode = (name) => {
    if (name.startsWith("node:")) name = name.slice(5);
    const member = nodeMembers[name];
    if (member !== undefined) {
      const exports = requireNode(member[0]);
      return member.length === 1 ? exports : exports[member[1]];
    }
    let exports = nodeModules.get(name);
    if (exports === undefined) {
      nodeNatives ??= bindings.nodeNatives();
      exports = bindings.loadNode(name.replace("/", "_"))(nodeNatives, requireNode, webNatives);
      nodeModules.set(name, exports);
    }
    return exports;
  };
  Object.defineProperty(globalThis, Symbol.for("qv.node"), { value: requireNode });
  bindings.defineLazyNodeGlobals((group) => (group === "process" ? { process: requireNode("process") } : group === "global" ? { global: globalThis } : requireNode(group)));

  // The scripts of the test API ("testing/suite", "testing/expect", ...),
  // through which the module "qv:test" loads them.
  const loadTesting = (name) => load("testing/" + name);
  loadTesting.loaded = (name) => groups.has("testing/" + name);
  Object.defineProperty(globalThis, Symbol.for("qv.testing"), { value: loadTesting });
  // In a test run, the test API is global as well, made on first use.
  if (bindings.testRun) {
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

  // serve is not enumerable: the specified members stay the object's keys.
  globalThis.QV = Object.freeze(
    Object.defineProperty(
      {
        version: bindings.version,
        args: Object.freeze(bindings.args),
        readText: bindings.readText,
        writeText: bindings.writeText,
        listen,
      },
      "serve",
      { value: serve },
    ),
  );

  return {
    // A response (or network error) of the fetch global's request id.
    fetchSettled(id, response) {
      load("fetch").settle(id, response);
    },
    dispatch(server, id, request) {
      try {
        if (webRoutes.has(server)) return this.dispatchWeb(server, id, request);
        const handler = routes.get(server);
        if (handler === undefined) {
          throw new TypeError(`no request handler: the server of this connection (listener ${server}) is closed`);
        }
        const handlerReply = handler(request);
        // A plain reply is read at once when awaiting it could change nothing.
        const isResponse = ResponseClass !== null && handlerReply instanceof ResponseClass;
        if (!isResponse && bindings.replyAtOnce(id, handlerReply)) return;
        return this.settle(id, handlerReply);
      } catch (error) {
        return this.fail(id, error);
      }
    },
    // What the handler returned, once awaited: a web Response, or a plain
    // reply read directly, otherwise through its JSON text.
    async settle(id, handlerReply) {
      try {
        const result = await handlerReply;
        if (ResponseClass !== null && result instanceof ResponseClass) return await this.sendResponse(id, result, false);
        if (bindings.reply(id, result)) return;
        bindings.respond(id, JSON.stringify(result));
      } catch (error) {
        this.fail(id, error);
      }
    },
    // A request of QV.serve, received as {method, target, headers, body}.
    async dispatchWeb(server, id, received) {
      const route = webRoutes.get(server);
      const { makeRequest, Response } = load("fetch");
      const controller = new (load("events").AbortController)();
      webRequests.set(id, controller);
      try {
        const { method, target, headers, body } = received;
        let authority = `${route.hostname}:${route.port}`;
        for (let i = 0; i < headers.length; i += 2) {
          if (headers[i].toLowerCase() === "host") authority = headers[i + 1];
        }
        const { href } = new URL(target.startsWith("/") ? `http://${authority}${target}` : target);
        const hasBody = body.length > 0 || headers.some((name, i) => i % 2 === 0 && /^(content-length|transfer-encoding)$/i.test(name));
        const request = makeRequest({
          url: href, method, headerLines: headers, bytes: hasBody && method !== "GET" && method !== "HEAD" ? body : null,
          signal: controller.signal,
        });
        const response = await route.handler(request);
        if (!(response instanceof Response)) throw new TypeError("Handler must return a Response");
        await this.sendResponse(id, response, method === "HEAD");
      } catch (error) {
        webRequests.delete(id);
        this.fail(id, error);
      }
    },
    async sendResponse(id, response, head) {
      const { status, headerLines, bytes, stream } = load("fetch").outgoingResponse(response);
      if (stream === null || head) {
        stream?.cancel();
        webRequests.delete(id);
        bindings.webReply(id, status, headerLines, bytes ?? new Uint8Array(0));
        return;
      }
      // The body goes out as the stream yields it, no faster than the
      // connection takes it.
      const reader = stream.getReader();
      const entry = { reader, drained: null };
      replyStreams.set(id, entry);
      bindings.webReply(id, status, headerLines, null);
      try {
        for (;;) {
          const { done, value } = await reader.read();
          if (done || !replyStreams.has(id)) break;
          if (!(value instanceof Uint8Array)) throw new TypeError("A body stream chunk is not a Uint8Array");
          const state = bindings.streamPush(id, value);
          if (state < 0) break;
          if (state === 0) await new Promise((resolve) => (entry.drained = resolve));
        }
        replyStreams.delete(id);
        webRequests.delete(id);
        bindings.streamEnd(id, false);
      } catch (error) {
        replyStreams.delete(id);
        bindings.streamEnd(id, true);
        reader.cancel(error).catch(() => {});
        console.error(error);
      }
    },
    bodyDrained(id) {
      const entry = replyStreams.get(id);
      const resume = entry?.drained;
      if (resume) {
        entry.drained = null;
        resume();
      }
    },
    // The request is over (its reply written or its client gone): a handler
    // still at work sees its signal abort, a streamed body is cancelled.
    finished(id) {
      const controller = webRequests.get(id);
      webRequests.delete(id);
      const entry = replyStreams.get(id);
      replyStreams.delete(id);
      const reason = new DOMException("The client has gone", "AbortError");
      controller?.abort(reason);
      if (entry !== undefined) {
        entry.reader.cancel(reason).catch(() => {});
        entry.drained?.();
      }
    },
    // A handler that failed gets a 500 reply and its error goes to stderr.
    // Async, so that an error thrown here becomes a rejected promise.
    async fail(id, error) {
      try {
        console.error(error);
      } finally {
        bindings.respond(id, '{"status":500,"body":"Internal Server Error"}');
      }
    },
  };
})();
