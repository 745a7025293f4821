// node:module — createRequire over the built-ins, and the list of them.
((natives, require) => {
  "use strict";
  const builtinModules = ["assert", "assert/strict", "async_hooks", "buffer", "child_process", "console", "constants", "crypto", "diagnostics_channel", "events", "fs", "fs/promises", "module", "os", "path", "path/posix", "path/win32", "perf_hooks", "process", "querystring", "readline", "readline/promises", "stream", "stream/consumers", "stream/promises", "stream/web", "string_decoder", "sys", "timers", "timers/promises", "tty", "url", "util", "util/types", "worker_threads", "zlib"];
  const isBuiltin = (name) => builtinModules.includes(String(name).replace(/^node:/, ""));
  // A require for a module: built-ins by name, JSON files by path; other
  // modules are bundled at build time, so a run-time require of one fails
  // with Node's error code.
  function createRequire(filename) {
    const base = String(filename instanceof URL ? require("url").fileURLToPath(filename) : filename).replace(/^file:\/\//, "");
    const path = require("path");
    const dir = base.endsWith("/") ? base : path.dirname(base);
    const resolve = (request) => {
      if (isBuiltin(request)) return request;
      const file = request.startsWith(".") || request.startsWith("/") ? path.resolve(dir, request) : request;
      if (require("fs").existsSync(file)) return file;
      const error = new Error(`Cannot find module '${request}'\nRequire stack:\n- ${base}`);
      error.code = "MODULE_NOT_FOUND";
      throw error;
    };
    const requireFn = (request) => {
      if (isBuiltin(request)) return require(request);
      const file = resolve(request);
      if (file.endsWith(".json")) return JSON.parse(require("fs").readFileSync(file, "utf8"));
      const error = new Error(`Cannot load module '${request}' at run time: qv bundles modules when it builds the program`);
      error.code = "ERR_REQUIRE_ESM";
      throw error;
    };
    requireFn.resolve = resolve;
    requireFn.cache = Object.create(null);
    requireFn.main = undefined;
    return requireFn;
  }
  class Module {
    constructor(id = "", parent) {
      this.id = id;
      this.parent = parent;
      this.exports = {};
      this.filename = null;
      this.loaded = false;
      this.children = [];
      this.paths = [];
    }
  }
  Object.assign(Module, {
    builtinModules,
    isBuiltin,
    createRequire,
    Module,
    _cache: Object.create(null),
    _extensions: Object.create(null),
    globalPaths: [],
    syncBuiltinESMExports() {},
    findSourceMap: () => undefined,
    register() {},
    _nodeModulePaths: (from) => {
      const parts = from.split("/").filter(Boolean);
      const paths = [];
      for (let i = parts.length; i >= 0; i--) if (parts[i - 1] !== "node_modules") paths.push(`/${parts.slice(0, i).join("/")}${i ? "/" : ""}node_modules`);
      return paths;
    },
  });
  return Module;
});
