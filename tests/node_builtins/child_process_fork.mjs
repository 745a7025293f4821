// child_process.fork and the IPC channel between two scripts: messages both
// ways (their order, large ones, values JSON carries), disconnecting from
// either side, what keeps a child alive, exit codes and the errors of sending
// and starting. The child is a script written to the scratch directory.
import { print } from "../node_packages/print.mjs";
import { fork, spawn, spawnSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";

const dir = process.argv[2];
const childPath = path.join(dir, "child.mjs");
fs.writeFileSync(
  childPath,
  `
const mode = process.argv[2];
const say = (...args) => process.send(["child", ...args]);
if (mode === "echo") {
  process.on("message", (message) => (message === "stop" ? process.removeAllListeners("message") : process.send(message)));
} else if (mode === "count") {
  // Checks the order of what comes, then answers with as many messages.
  let next = 0;
  process.on("message", (n) => {
    if (n !== next++) say("out of order", n);
    if (next < 1000) return;
    for (let i = 0; i < 999; i++) process.send(i);
    process.send(999, () => process.disconnect());
  });
} else if (mode === "big") {
  process.once("message", (text) => process.send({ length: text.length, text: text.toUpperCase() }));
} else if (mode === "facts") {
  say(process.connected, typeof process.channel, typeof process.channel.ref, typeof process.channel.unref,
    process.env.NODE_CHANNEL_FD, process.env.NODE_CHANNEL_SERIALIZATION_MODE, process.argv.slice(3));
} else if (mode === "exit") {
  // No listener: the open channel does not hold the child.
  process.exitCode = Number(process.argv[3]);
} else if (mode === "throw") {
  process.on("message", () => {
    throw new Error("thrown in the child");
  });
  process.send("ready");
} else if (mode === "unref") {
  process.on("message", () => say("never"));
  process.channel.unref();
  setTimeout(() => (process.exitCode = 4), 20);
} else if (mode === "leave") {
  process.on("disconnect", () => {
    const result = process.send("after", (error) => {
      console.error = () => {};
      process.stdout.write(JSON.stringify(["send after disconnect", result, error?.code, error?.message, process.connected]) + "\\n");
      process.exit(7);
    });
  });
  process.send("bye", () => process.disconnect());
} else if (mode === "wait") {
  // Alive while the parent keeps the channel open; ends once it closes.
  process.on("message", (message) => say("got", message));
  process.on("disconnect", () => (process.exitCode = process.connected ? 1 : 6));
} else if (mode === "print") {
  console.log("printed by the child", process.argv.slice(3).join(" "));
}
`,
);

// Runs one forked child to its end and resolves with what happened: the
// messages it sent, its exit, and the order of disconnect, exit and close.
const run = (args, options, talk = () => {}, until = "close") =>
  new Promise((resolve) => {
    const child = fork(childPath, args, options);
    const seen = { messages: [], events: [] };
    child.on("message", (message) => seen.messages.push(message));
    for (const name of ["disconnect", "exit"]) child.on(name, () => seen.events.push(name));
    child.on("error", (error) => seen.events.push(`error ${error.code}`));
    child.on(until, (code, signal) => {
      if (until === "close") seen.events.push("close");
      seen.exit = [code, signal, child.exitCode, child.signalCode, child.connected];
      resolve(seen);
    });
    talk(child, seen);
  });

// Ping-pong: each answer brings the next message; values as JSON carries them.
{
  const values = ["text", 42, -0, true, null, [1, "two", [3]], { nested: { a: [null] }, date: new Date(0) }, "line\nbreak \u2028 \u{1F600}", { undef: undefined, nan: NaN }];
  const seen = await run(["echo"], {}, (child) => {
    let index = 0;
    child.on("message", () => child.send(++index < values.length ? values[index] : "stop"));
    print("send returns", child.send(values[0]), child.connected, typeof child.channel, child.pid === undefined);
  });
  print("ping-pong", JSON.stringify(seen.messages), seen.exit, seen.events.includes("disconnect"));
}

// Ordering: a thousand messages each way, the child disconnecting at the end.
{
  const seen = await run(["count"], {}, (child) => {
    for (let i = 0; i < 1000; i++) child.send(i);
  });
  const inOrder = seen.messages.every((n, i) => n === i);
  print("ordering", seen.messages.length, inOrder, seen.events, seen.exit);
}

// A message of a megabyte (and one past it) each way.
{
  const text = "abcdefghij".repeat(105000);
  const seen = await run(["big"], {}, (child) => {
    child.send(text, (error) => print("big send callback", error));
  });
  const [answer] = seen.messages;
  print("big", answer.length, answer.text === text.toUpperCase(), seen.exit);
}

// The child's side: what it has, and arguments after the module.
{
  const seen = await run(["facts", "a", "b c"], {});
  print("facts", JSON.stringify(seen.messages), seen.exit, seen.events);
}

// Exit codes: a child with no listener ends with its code though the channel
// is open; one that throws ends with 1; one killed ends with the signal.
for (const [args, talk] of [
  [["exit", "0"]],
  [["exit", "5"]],
  [["throw"], (child) => child.on("message", () => child.send("go"))],
  [["wait"], (child) => child.kill("SIGKILL")],
  [["unref"]],
]) {
  const options = args[0] === "throw" ? { stdio: ["pipe", "pipe", "pipe", "ipc"] } : {};
  const seen = await run(args, options, talk);
  print("ends", args[0], seen.exit, seen.events.includes("disconnect"));
}

// What holds a parent: its channel, even with the child unreferenced, until
// channel.unref(). A parent that is held says so after a while and ends.
{
  const parentPath = path.join(dir, "parent.mjs");
  fs.writeFileSync(
    parentPath,
    `import { fork } from "node:child_process";
import { setTimeout } from "node:timers";
const child = fork(${JSON.stringify(childPath)}, ["wait"]);
if (process.argv[2].includes("listen")) child.on("message", () => {});
child.unref();
if (process.argv[2].includes("channel")) child.channel.unref();
setTimeout(() => {
  console.log("held");
  process.exit(0);
}, 500).unref();
`,
  );
  const runtime = process.versions.qv ? [process.execPath, "run"] : [process.execPath];
  for (const how of ["child", "child+channel", "listen+child+channel"]) {
    const result = spawnSync(runtime[0], [...runtime.slice(1), parentPath, how], { encoding: "utf8" });
    print("parent unrefs", how, result.status, JSON.stringify(result.stdout));
  }
}

// Disconnect from the parent: the child's listener no longer holds it.
// (Until its exit: node emits no 'close' for a child that the parent disconnected.)
{
  const seen = await run(["wait"], {}, (child, seen) => {
    child.send("first");
    child.on("message", () => {
      child.disconnect();
      print("after disconnect", child.connected, child.channel, child.send("late", (error) => seen.events.push(`late ${error.code} ${error.message}`)));
      child.on("error", (error) => seen.events.push(`error ${error.code}: ${error.message}`));
      child.send("late without callback");
      child.disconnect();
    });
  }, "exit");
  print("parent disconnects", JSON.stringify(seen.messages), seen.events, seen.exit);
}

// Disconnect from the child: it can no longer send, and ends with its code.
{
  const seen = await run(["leave"], {});
  print("child disconnects", JSON.stringify(seen.messages), seen.events, seen.exit);
}

// silent: the child's standard streams are pipes of the parent.
{
  let output = "";
  const seen = await run(["print", "x", "y"], { silent: true }, (child) => child.stdout.on("data", (chunk) => (output += chunk)));
  print("silent", JSON.stringify(output), seen.exit);
}

// spawn with an 'ipc' entry: the same channel, at the entry's place.
{
  const args = process.versions.qv ? ["run", childPath, "echo"] : [childPath, "echo"];
  const child = spawn(process.execPath, args, { stdio: ["ignore", "inherit", "inherit", "ipc"] });
  const answer = await new Promise((resolve) => {
    child.once("message", resolve);
    child.send({ via: "spawn" });
  });
  child.send("stop");
  const code = await new Promise((resolve) => child.on("close", resolve));
  print("spawn ipc", JSON.stringify(answer), code, child.stdio.length, child.stdio[3]);
}

// A child whose end of the channel a process of its own holds on: 'exit'
// comes when it ends, 'disconnect' only once that process let go.
{
  const child = spawn("/bin/sh", ["-c", "sleep 0.3 & exit 3"], { stdio: ["ignore", "ignore", "ignore", "ipc"] });
  const events = [];
  for (const name of ["exit", "disconnect"]) child.on(name, (code) => events.push(`${name} ${code}`));
  await new Promise((resolve) => child.on("close", resolve));
  print("channel held on", events);
}

// Errors: what a message must be, a handle to send, a missing channel and a
// child that cannot start.
const errorFields = (error) => [error.name, error.code, error.message];
{
  const child = fork(childPath, ["echo"]);
  for (const [label, send] of [
    ["no message", () => child.send()],
    ["function", () => child.send(() => 1)],
    ["symbol", () => child.send(Symbol("s"))],
    ["handle", () => child.send("m", {})],
  ]) {
    try {
      print(label, child.send === undefined ? "no send" : send());
    } catch (error) {
      print(label, errorFields(error));
    }
  }
  child.send("stop");
  await new Promise((resolve) => child.on("close", resolve));
}
try {
  fork(childPath, [], { stdio: ["pipe", "pipe", "pipe"] });
} catch (error) {
  print("no ipc", errorFields(error));
}
for (const [label, start] of [
  ["module path", () => fork(42)],
  ["sync", () => spawnSync("true", { stdio: ["pipe", "pipe", "pipe", "ipc"] })],
  ["two channels", () => spawn("true", { stdio: ["pipe", "pipe", "pipe", "ipc", "ipc"] })],
]) {
  try {
    start();
  } catch (error) {
    print(label, errorFields(error));
  }
}
{
  const child = fork(path.join(dir, "no-such-module.mjs"), [], { silent: true });
  child.stderr.resume();
  const events = [];
  child.on("disconnect", () => events.push("disconnect"));
  const code = await new Promise((resolve) => child.on("exit", resolve));
  print("missing module", code, events, child.connected);
}
{
  const seen = await run(["echo"], { execPath: path.join(dir, "no-such-runtime") }, (child, seen) => {
    seen.events.push(`pid ${child.pid}`);
  });
  print("cannot start", seen.events, seen.exit);
}
