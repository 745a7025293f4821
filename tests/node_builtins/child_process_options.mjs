// child_process options beyond the defaults: maxBuffer (Sync and callback
// forms), stdio as descriptors, mixed lists and streams with a descriptor,
// input, encodings and the shell option's forms.
import { print } from "../node_packages/print.mjs";
import cp from "node:child_process";
import fs from "node:fs";
import { PassThrough } from "node:stream";
const dir = process.argv[2];
const errorFields = (error) => error && [error.name, error.message, error.code, error.errno, error.syscall, error.path, error.spawnargs];

// The Sync forms: a child that writes more than maxBuffer is killed; what
// was read is kept. Writes of one chunk each, so that what was read is fixed;
// the children that pass the limit would sleep on.
for (const [command, options] of [
  ["printf 0123456789; exec sleep 5", { maxBuffer: 4 }],
  ["printf 0123456789 >&2; exec sleep 5", { maxBuffer: 4, encoding: "utf8" }],
  ["printf abc", { maxBuffer: 3, encoding: "utf8" }],
  ["printf abc", { maxBuffer: Infinity, encoding: "latin1" }],
  // The time limit holds with no pipe to watch, or once the child closed them.
  ["exec sleep 5", { timeout: 50, stdio: "inherit" }],
  ["exec sleep 5", { timeout: 50, stdio: "ignore" }],
  ["exec >&- 2>&-; exec sleep 5", { timeout: 50 }],
]) {
  const result = cp.spawnSync("/bin/sh", ["-c", command], options);
  print("spawnSync", command, result.status, result.signal, result.stdout, result.stderr, errorFields(result.error));
}
for (const [run, options] of [
  [() => cp.execSync("printf 0123456789; exec sleep 5", { maxBuffer: 4 })],
  [() => cp.execFileSync("/bin/sh", ["-c", "printf 0123456789; exec sleep 5"], { maxBuffer: 4, encoding: "utf8" })],
]) {
  try {
    run(options);
  } catch (error) {
    print("Sync throws", errorFields(error), error.status, error.signal, error.stdout);
  }
}

// stdio: descriptors, mixed lists, streams with a descriptor, invalid forms.
const file = `${dir}/out.txt`;
const fd = fs.openSync(file, "w");
const toFile = cp.spawnSync("sh", ["-c", "echo to-file; echo err-too >&2; cat"], { stdio: ["pipe", fd, fd], input: "input\n" });
print("to a descriptor", toFile.status, toFile.stdout, toFile.stderr, toFile.output);
fs.closeSync(fd);
print(JSON.stringify(fs.readFileSync(file, "utf8")));
const swapped = cp.spawnSync("sh", ["-c", "echo on-stdout; echo on-stderr >&2"], { stdio: ["ignore", "pipe", 1], encoding: "utf8" });
print("stderr into stdout's place", JSON.stringify(swapped.stdout), swapped.stderr);
const stream = fs.createWriteStream(`${dir}/stream.txt`);
await new Promise((resolve) => stream.on("open", resolve));
print("stream with fd", cp.spawnSync("sh", ["-c", "echo via-stream"], { stdio: ["ignore", stream, "pipe"] }).status);
await new Promise((resolve) => stream.end(resolve));
print(JSON.stringify(fs.readFileSync(`${dir}/stream.txt`, "utf8")));
const asyncFd = fs.openSync(`${dir}/async.txt`, "w");
const asyncChild = cp.spawn("sh", ["-c", "echo async-out; echo async-err >&2"], { stdio: ["ignore", asyncFd, "pipe"] });
let asyncErr = "";
asyncChild.stderr.on("data", (chunk) => (asyncErr += chunk));
const asyncEnd = await new Promise((resolve) => asyncChild.on("close", (...end) => resolve(end)));
fs.closeSync(asyncFd);
print("spawn to a descriptor", asyncChild.stdout, asyncChild.stdio.length, asyncEnd, JSON.stringify(asyncErr), JSON.stringify(fs.readFileSync(`${dir}/async.txt`, "utf8")));
print("closed fd", cp.spawnSync("true", [], { stdio: [999, "pipe", "pipe"] }).error?.code);
for (const stdio of ["bogus", [new PassThrough()], [{ fd: "x" }]]) {
  try {
    cp.spawnSync("true", [], { stdio });
  } catch (error) {
    print("invalid stdio", error.name, error.code);
  }
}
try {
  cp.spawn("cat", [], { stdio: ["some input"] });
} catch (error) {
  print("async input", error.name, error.code);
}

// input and encodings.
print(cp.spawnSync("cat", { input: new Uint8Array([104, 105]), encoding: "utf8" }).stdout);
print(cp.spawnSync("cat", { input: "ignored", stdio: ["ignore", "pipe", "pipe"] }).stdout);
print(cp.execSync("cat", { input: "abc" }), cp.execSync("cat", { input: "6869", encoding: "hex" }));
print(cp.execFileSync("printf", ["h\xe9"], { encoding: "latin1" }), cp.execFileSync("printf", ["hi"], { encoding: "base64" }));

// shell forms.
const shells = cp.spawnSync("echo $0 $1", ["word"], { shell: true, encoding: "utf8" });
print("shell true", shells.stdout.trim());
print("shell string", cp.spawnSync("echo", ["$((1+2))"], { shell: "/bin/bash", encoding: "utf8" }).stdout.trim());
print("exec shell", cp.execSync("echo $BASH_VERSION | cut -c1", { shell: "/bin/bash", encoding: "utf8" }).trim().length);
const spawned = cp.spawn("echo", ["a", "b"], { shell: true });
print("spawnargs", spawned.spawnfile, spawned.spawnargs);
await new Promise((resolve) => spawned.on("close", resolve));

// The callback forms: maxBuffer kills the child, the callback gets what was
// kept (counted in characters under an encoding) and a RangeError.
const execResult = (run) => new Promise((resolve) => run((error, stdout, stderr) => resolve([error, stdout, stderr])));
for (const [label, run] of [
  ["exec", (done) => cp.exec("printf 0123456789; exec sleep 5", { maxBuffer: 4 }, done)],
  ["exec stderr buffer", (done) => cp.exec("printf 0123456789 >&2; exec sleep 5", { maxBuffer: 4, encoding: "buffer" }, done)],
  ["execFile latin1", (done) => cp.execFile("/bin/sh", ["-c", "printf h\xc3\xa9llo; exec sleep 5"], { maxBuffer: 3, encoding: "latin1" }, done)],
  ["execFile unknown encoding", (done) => cp.execFile("printf", ["hi"], { encoding: "nope" }, done)],
  ["exec within", (done) => cp.exec("printf abcd", { maxBuffer: 4 }, done)],
  ["exec timeout", (done) => cp.exec("exec sleep 5", { timeout: 50 }, done)],
]) {
  const [error, stdout, stderr] = await execResult(run);
  print(label, error && [error.name, error.message, error.code, error.killed, error.signal, error.cmd, error instanceof RangeError], stdout, stderr);
}
