// process and child_process: environment, arguments, streams and children
import { print } from "../node_packages/print.mjs";
// that cannot start.
import { spawnSync, execSync, execFileSync, exec, spawn } from "node:child_process";
process.env.QV_CORPUS_VAR = 42;
print(typeof process.env.QV_CORPUS_VAR, process.env.QV_CORPUS_VAR, "QV_CORPUS_VAR" in process.env, delete process.env.QV_CORPUS_VAR, process.env.QV_CORPUS_VAR);
print(process.argv.length, process.argv.slice(2), typeof process.pid, process.platform, process.arch, typeof process.hrtime.bigint(), process.hrtime().length);
print(process.cwd() === process.env.PWD || typeof process.cwd(), typeof process.memoryUsage().heapUsed, process.uptime() >= 0);
const missing = spawnSync("qv-no-such-program", ["x"]);
print(missing.error.code, missing.error.errno, missing.error.syscall, missing.error.path, missing.status, missing.error.message);
const echoed = spawnSync("sh", ["-c", "cat; echo err >&2; exit 3"], { input: "from input" });
print(echoed.status, echoed.stdout.toString(), echoed.stderr.toString(), echoed.signal);
print(execSync("echo $QV_X", { env: { QV_X: "env-passed", PATH: process.env.PATH } }).toString().trim(), execFileSync("printf", ["%s-%s", "a", "b"], { encoding: "utf8" }));
try {
  execSync("exit 2", { stdio: "pipe" });
} catch (error) {
  print("execSync failed:", error.status, error.message.trim());
}
print(spawnSync("pwd", { cwd: "/tmp" }).stdout.toString().trim());
// The order of ticks, jobs and timers that a module's top level queues.
const order = [];
setTimeout(() => {
  order.push("timeout");
  Promise.resolve().then(() => order.push("timeout job"));
  process.nextTick(() => order.push("timeout tick"));
});
Promise.resolve().then(() => {
  order.push("job");
  process.nextTick(() => order.push("job tick"));
  Promise.resolve().then(() => order.push("job job"));
});
queueMicrotask(() => order.push("microtask"));
process.nextTick(() => {
  order.push("tick");
  Promise.resolve().then(() => order.push("tick job"));
  process.nextTick(() => order.push("tick tick"));
});
order.push("sync");
// The end: beforeExit may add work once; exit comes last, with the code.
let rounds = 0;
process.on("beforeExit", (code) => {
  if (rounds === 0) print(...order);
  print("beforeExit", code, rounds);
  if (rounds++ === 0) setTimeout(() => print("work after beforeExit"), 1);
});
process.on("exit", (code) => print("exit", code, process.exitCode));
// The asynchronous forms one after another, so that the order is fixed.
exec("echo out; echo err 1>&2; exit 1", (error, stdout, stderr) => {
  print("exec:", error.code, JSON.stringify(stdout), JSON.stringify(stderr));
  const child = spawn("qv-no-such-program");
  child.on("error", (error) => {
    print("spawn error:", error.code, error.syscall, error.message);
    const cat = spawn("cat");
    let text = "";
    cat.stdout.on("data", (chunk) => (text += chunk));
    cat.on("close", (code) => {
      print("cat:", code, text);
      streaming();
    });
    cat.stdin.end("piped through cat");
  });
});
// A conversation: the child answers each line only after the parent saw the
// previous answer, which works only while output streams as it comes.
function streaming() {
  const events = [];
  const child = spawn("sh", ["-c", 'echo ready; read a; echo "got $a"; read b; echo "got $b" >&2; exit 7']);
  child.on("spawn", () => events.push(`spawn ${typeof child.pid}`));
  child.stdout.setEncoding("utf8");
  child.stdout.on("data", (text) => {
    events.push(`out ${JSON.stringify(text)}`);
    child.stdin.write(text === "ready\n" ? "first\n" : "second\n");
  });
  child.stderr.on("data", (chunk) => events.push(`err ${JSON.stringify(String(chunk))}`));
  child.on("exit", (code, signal) => events.push(`exit ${code} ${signal} ${child.exitCode}`));
  child.on("close", (code, signal) => {
    print(...events, `close ${code} ${signal}`);
    const sleeper = spawn("sleep", ["30"]);
    sleeper.on("exit", (code, signal) => {
      print("killed:", code, signal, sleeper.killed, sleeper.signalCode, sleeper.kill());
      const ignored = spawn("sh", ["-c", "echo hidden; exit 0"], { stdio: ["ignore", "ignore", "pipe"], cwd: "/" });
      ignored.on("close", (code) => {
        print("ignored:", code, ignored.stdout, ignored.stdin);
        exec("echo $PWD; exit 5", { cwd: "/tmp" }, (error, stdout) => print("exec code:", error.code, error.killed, stdout.trim()));
      });
    });
    sleeper.on("spawn", () => print("kill sent:", sleeper.kill("SIGKILL")));
  });
}
