// Bootstrap of every engine session: takes the bindings object away from the
// global scope, sets the globals console and QV, and returns the bridge that
// the HTTP area calls for each request.
(() => {
  "use strict";
  const bindings = globalThis.__qvBindings;
  delete globalThis.__qvBindings;

  // Listener id → request handler, of QV.listen and of QV.serve.
  const routes = new Map();
  const webRoutes = new Map();
  // The Response global's class once the fetch group is loaded: before, no
  // handler can return a Response.
  let ResponseClass = null;
  // The web side of serving (the "serve" group), made by the first QV.serve
  // or the first Response of a QV.listen handler.
  let web = null;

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
    table.set(id, handler);
    return {
      port: server.port,
      close() {
        if (table.delete(id)) bindings.close(id);
      },
    };
  };

  const listen = (hostname, port, handler) => open(hostname, port, handler, routes);

  // A handler that failed gets a 500 reply and its error goes to stderr.
  // Async, so that an error thrown here becomes a rejected promise.
  const fail = async (id, error) => {
    try {
      console.error(error);
    } finally {
      bindings.respond(id, '{"status":500,"body":"Internal Server Error"}');
    }
  };
  // Made, it takes over the bridge's calls for web requests.
  const webServing = () => {
    if (web === null) {
      web = load("serve")(bindings, webRoutes, fail);
      bridge.dispatchWeb = web.dispatch;
      bridge.bodyDrained = web.bodyDrained;
      bridge.finished = web.finished;
    }
    return web;
  };

  // serve(handler) or serve({hostname, port}, handler): the handler takes a
  // web Request and returns a Response or a promise of one.
  const serve = (options, handler) => {
    if (typeof options === "function" && handler === undefined) {
      handler = options;
      options = undefined;
    }
    const hostname = options?.hostname === undefined ? "127.0.0.1" : options.hostname;
    const port = options?.port === undefined ? 3000 : options.port;
    const server = open(hostname, port, handler, webRoutes);
    webServing();
    return server;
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

  // The Node built-ins, made on first require through the hidden function
  // that bundles call; process, Buffer and the other Node globals are made
  // on first use. The loader itself is made by the first of these.
  let nodeLoader = null;
  const webNatives = () => (natives ??= bindings.webNatives());
  const requireNode = (name) => (nodeLoader ??= bindings.loadGlobal("node_require")(bindings, webNatives))(name);
  Object.defineProperty(globalThis, Symbol.for("qv.node"), { value: requireNode });
  bindings.defineLazyNodeGlobals((group) => (group === "process" ? { process: requireNode("process") } : group === "global" ? { global: globalThis } : requireNode(group)));

  // The scripts of the test API ("testing/suite", "testing/expect", ...),
  // through which the module "qv:test" loads them; in a test run they are
  // global as well.
  const loadTesting = (name) => load("testing/" + name);
  loadTesting.loaded = (name) => groups.has("testing/" + name);
  Object.defineProperty(globalThis, Symbol.for("qv.testing"), { value: loadTesting });
  if (bindings.testRun) bindings.loadGlobal("testing/globals")(loadTesting);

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

  const bridge = {
    // The response (its headers) or network error of the fetch global's request id.
    fetchSettled(id, response) {
      load("fetch").settle(id, response);
    },
    // A part of the body of fetch request id's response.
    fetchBody(id, bytes, paused, end, error) {
      load("fetch").receiveBody(id, bytes, paused, end, error);
    },
    // The transfer of fetch request id took what its body stream gave, or wants no more.
    fetchUploadDrained(id) {
      load("fetch").uploadDrained(id);
    },
    dispatch(server, id, request) {
      try {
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
        return fail(id, error);
      }
    },
    // What the handler returned, once awaited: a web Response, or a plain
    // reply read directly, otherwise through its JSON text.
    async settle(id, handlerReply) {
      try {
        const result = await handlerReply;
        if (ResponseClass !== null && result instanceof ResponseClass) return await webServing().send(id, result, false);
        if (bindings.reply(id, result)) return;
        bindings.respond(id, JSON.stringify(result));
      } catch (error) {
        fail(id, error);
      }
    },
    // Until the web side is made, no request of QV.serve and no streamed
    // reply exists: dispatchWeb(server, id, method, url, whether it parsed,
    // header lines, body), bodyDrained(id) and finished(id) (the request is
    // over: its reply written or its client gone) are its.
    dispatchWeb: null,
    bodyDrained() {},
    finished() {},
    fail,
  };
  return bridge;
})();
