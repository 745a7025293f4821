// The reference for qv fmt and qv check: the same service script and the same
// host contract, run by node with TypeScript 5.9.3 from node_modules.
//
//   node reference.js fmt [--check] [paths...]   prints what qv prints, and rewrites files
//   node reference.js check [paths...]
//
// Standard output and standard error carry the same lines as qv's, with the
// same "qv: " prefix on the error; the exit status is qv's too.
"use strict";
const fs = require("fs");
const path = require("path");
const vm = require("vm");

const root = path.resolve(__dirname, "..", "..");
const ts = require(path.join(root, "node_modules", "typescript"));
const typescriptLib = path.join(root, "node_modules", "typescript", "lib");
// The reference parses every JSDoc comment, as TypeScript does by default, so
// the comparison also shows that the JSDoc qv skips changes no output.
const serviceScript = fs.readFileSync(path.join(root, "native", "language", "qv-language.js"), "utf8")
  .replace(/JSDocParsingMode\.\w+/g, "JSDocParsingMode.ParseAll");
const declarations = fs.readFileSync(path.join(root, "native", "starter", "qv.d.ts"), "utf8");
const libraryDir = "/__qv_typescript__";
// qv's library also carries Node's declarations (the pinned @types/node and the
// undici-types it imports, without the copies for older compilers) and the
// runtime declarations without the globals that Node's declarations give too.
const nodePackages = ["node_modules/@types/node/", "node_modules/undici-types/"];
const besideNode = declarations.slice(0, declarations.indexOf("// The globals below are Node's too"));
// The library file or directory on disk that an entry stands for, if any.
function libraryFile(entry) {
  if (/^lib(\..*)?\.d\.ts$/.test(entry)) return path.join(typescriptLib, entry);
  const inPackage = nodePackages.find((dir) => (entry + "/").startsWith(dir));
  if (inPackage && !/^ts[0-9.]+(\/|$)/.test((entry + "/").slice(inPackage.length))) {
    return path.join(root, entry);
  }
  return undefined;
}
const libraryDirectories = new Set(["node_modules", "node_modules/@types"]);

const sourceExtensions = [".js", ".ts", ".cjs", ".cts", ".jsx", ".mjs", ".mts", ".tsx"];
const skipped = (name) => name.startsWith(".") ||
  ["node_modules", "dist", "build", "coverage"].includes(name);
const sourceFile = (name) => {
  const dot = name.lastIndexOf(".");
  return dot >= 0 && !/[\\/]/.test(name.slice(dot)) &&
    sourceExtensions.includes(name.slice(dot).toLowerCase());
};

function walk(dir, found) {
  for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
    const full = path.join(dir, entry.name);
    if (entry.isDirectory()) {
      if (!skipped(entry.name)) walk(full, found);
    } else if (entry.isFile() && sourceFile(entry.name)) {
      found.add(full);
    }
  }
}

function languageFiles(paths) {
  const found = new Set();
  for (const p of paths) {
    const resolved = fs.realpathSync(path.resolve(p));
    const status = fs.lstatSync(resolved);
    if (status.isDirectory()) walk(resolved, found);
    else if (status.isFile() && sourceFile(resolved)) found.add(resolved);
    else throw new Error(`unsupported source file ${JSON.stringify(p)}`);
  }
  // Ascending byte order, as qv sorts.
  return [...found].sort((a, b) => Buffer.compare(Buffer.from(a), Buffer.from(b)));
}

function libraryEntry(p) {
  return p.startsWith(libraryDir + "/") ? p.slice(libraryDir.length + 1) : undefined;
}

const host = {
  read(p) {
    const entry = libraryEntry(p);
    if (entry === "qv.d.ts") return declarations;
    if (entry === "qv-beside-node.d.ts") return besideNode;
    const file = entry === undefined ? p : libraryFile(entry);
    if (file === undefined || (entry !== undefined && !file.endsWith(".d.ts"))) return undefined;
    try {
      return fs.readFileSync(file, "utf8");
    } catch (e) {
      if (e.code === "ENOENT") return undefined;
      throw new Error(`${p}: ${e.message}`);
    }
  },
  kind(p) {
    if (p === libraryDir) return 2;
    const entry = libraryEntry(p);
    if (entry !== undefined) {
      if (libraryDirectories.has(entry)) return 2;
      const file = libraryFile(entry);
      if (file !== undefined && fs.existsSync(file) && fs.statSync(file).isDirectory()) return 2;
      return host.read(p) === undefined ? 0 : 1;
    }
    try {
      const status = fs.statSync(p);
      return status.isDirectory() ? 2 : status.isFile() ? 1 : 0;
    } catch {
      return 0;
    }
  },
  entries(p) {
    const listing = { directories: [], files: [] };
    let names;
    try {
      names = fs.readdirSync(p).sort((a, b) => Buffer.compare(Buffer.from(a), Buffer.from(b)));
    } catch (e) {
      if (e.code === "ENOENT") return listing;
      throw e;
    }
    for (const name of names) {
      let status;
      try {
        status = fs.statSync(path.join(p, name));
      } catch {
        continue;
      }
      if (status.isDirectory()) listing.directories.push(name);
      else if (status.isFile()) listing.files.push(name);
    }
    return listing;
  },
  realpath(p) {
    try {
      return fs.realpathSync.native(p);
    } catch {
      return p;
    }
  },
};

function main(argv) {
  const [command, ...args] = argv;
  let verify = false;
  let project = "";
  const paths = [];
  for (let i = 0; i < args.length; i++) {
    if (args[i] === "--check") verify = true;
    else if (args[i] === "-p" || args[i] === "--project") project = args[++i];
    else paths.push(args[i]);
  }
  if (command === "fmt" && paths.length === 0) paths.push(".");
  const files = languageFiles(paths);
  if (paths.length > 0 && files.length === 0) throw new Error("no JavaScript or TypeScript files found");

  globalThis.ts = ts;
  globalThis.qvCompiler = {
    request: { command, files, project, cwd: process.cwd(), lib: libraryDir, caseSensitive: true, verify },
    ...host,
  };
  const result = vm.runInThisContext(serviceScript, { filename: "qv-language.js" });
  if (result.error) throw new Error(result.error);
  const edits = result.edits || [];
  const display = (p) => path.relative(process.cwd(), p);
  if (verify && edits.length > 0) {
    for (const edit of edits) process.stderr.write(display(edit.path) + "\n");
    throw new Error(`${edits.length} file(s) need formatting`);
  }
  for (const edit of edits) {
    fs.writeFileSync(edit.path, edit.after);
    process.stdout.write(`Formatted ${display(edit.path)}\n`);
  }
  process.stdout.write(`Checked ${result.count} source file(s)\n`);
}

try {
  main(process.argv.slice(2));
} catch (e) {
  process.stderr.write(`qv: ${e.message}\n`);
  process.exitCode = 1;
}
