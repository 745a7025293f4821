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
// The asynchronous forms one after another, so that the order is fixed.
exec("echo out; echo err 1>&2; exit 1", (error, stdout, stderr) => {
  print("exec:", error.code, JSON.stringify(stdout), JSON.stringify(stderr));
  const child = spawn("qv-no-such-program");
  child.on("error", (error) => {
    print("spawn error:", error.code, error.syscall, error.message);
    const cat = spawn("cat");
    let text = "";
    cat.stdout.on("data", (chunk) => (text += chunk));
    cat.on("close", (code) => print("cat:", code, text));
    cat.stdin.end("piped through cat");
  });
});
