// fs.watch on a directory and on a file: the events of each step, in order,
// repeats of one event folded (the kernel may report a write twice); and
// stream/web's classes, the globals themselves.
import { print } from "../node_packages/print.mjs";
import fs from "node:fs";
import * as web from "node:stream/web";
const dir = process.argv[2];
const events = [];
const note = (event) => events.at(-1) !== event && events.push(event);
const watcher = fs.watch(dir, (type, name) => note(`${type} ${name}`));
print(watcher.constructor.name, watcher.ref() === watcher, watcher.unref() === watcher);
watcher.ref();
try {
  fs.watch(`${dir}/missing`);
} catch (error) {
  print(error.message.replace(dir, "DIR"), error.code, error.errno, error.syscall);
}
const steps = [
  () => fs.writeFileSync(`${dir}/a.txt`, "one"),
  () => fs.appendFileSync(`${dir}/a.txt`, "two"),
  () => fs.renameSync(`${dir}/a.txt`, `${dir}/b.txt`),
  () => fs.mkdirSync(`${dir}/sub`),
  () => fs.unlinkSync(`${dir}/b.txt`),
];
const next = () => {
  const step = steps.shift();
  if (step) {
    step();
    return setTimeout(next, 30);
  }
  watcher.on("close", () => {
    print("directory:", events.join(" | "));
    fs.writeFileSync(`${dir}/c.txt`, "x");
    const fileWatcher = fs.watch(`${dir}/c.txt`, { encoding: "buffer" });
    fileWatcher.on("change", (type, name) => {
      print("file:", type, name);
      fileWatcher.close();
    });
    fs.appendFileSync(`${dir}/c.txt`, "y");
  });
  watcher.close();
  watcher.close();
};
next();
print(Object.keys(web).sort().join(), web.ReadableStream === ReadableStream, web.TextDecoderStream === TextDecoderStream);
