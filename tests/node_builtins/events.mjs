// events: the order in which listeners run and the errors of emit.
import { print } from "../node_packages/print.mjs";
import { EventEmitter, once, on } from "node:events";
const log = [];
const e = new EventEmitter();
e.on("newListener", (name) => log.push(`new:${String(name)}`));
e.on("x", () => log.push("a"));
e.prependListener("x", () => log.push("pre"));
e.once("x", () => log.push("once"));
const removed = () => log.push("removed");
e.on("x", () => {
  log.push("remover");
  e.removeListener("x", removed);
});
e.on("x", removed);
e.emit("x");
e.emit("x");
print(log.join(","), e.listenerCount("x"), e.eventNames());
try {
  new EventEmitter().emit("error", new Error("plain"));
} catch (error) {
  print("error event:", error.message);
}
try {
  new EventEmitter().emit("error", "text");
} catch (error) {
  print("error value:", error.code, error.message);
}
try {
  e.on("y", "not a function");
} catch (error) {
  print(error.code, error.message);
}
const emitter = new EventEmitter();
setTimeout(() => emitter.emit("ready", 1, 2), 1);
print("once:", await once(emitter, "ready"));
setTimeout(() => emitter.emit("error", new Error("failed")), 1);
print("once rejects:", await once(emitter, "never").catch((error) => error.message));
const iterator = on(emitter, "tick");
setTimeout(() => {
  emitter.emit("tick", "a");
  emitter.emit("tick", "b");
}, 1);
const got = [];
for await (const [value] of iterator) {
  got.push(value);
  if (got.length === 2) break;
}
print("on:", got, emitter.listenerCount("tick"));
const captured = new EventEmitter({ captureRejections: true });
captured.on("error", (error) => print("captured:", error.message));
captured.on("job", async () => {
  throw new Error("async failure");
});
captured.emit("job");
await new Promise((resolve) => setTimeout(resolve, 5));
// Inside a timer's callback, as in any callback of the event loop, ticks run
// before promise jobs.
setTimeout(() => {
  const order = [];
  process.nextTick(() => order.push("tick"));
  Promise.resolve().then(() => order.push("promise"));
  queueMicrotask(() => order.push("microtask"));
  process.nextTick(() => order.push("tick2"));
  setTimeout(() => {
    order.push("timeout");
    print("order:", order.join(","));
  }, 0);
}, 0);
