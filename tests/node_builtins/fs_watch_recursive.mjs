// fs.watch with recursive: files in subdirectories, directories made after
// the watch started (and what they already hold when first seen), removals,
// and close ending every watch. Each step prints the set of names it
// reported; the kinds only where they do not depend on timing (a write to an
// existing file, a removal).
import { print } from "../node_packages/print.mjs";
import fs from "node:fs";
import path from "node:path";
const root = path.join(process.argv[2], "tree");
fs.mkdirSync(path.join(root, "sub/deep"), { recursive: true });
fs.writeFileSync(path.join(root, "sub/deep/a.txt"), "a");
const seen = [];
const watcher = fs.watch(root, { recursive: true }, (type, name) => seen.push([type, name]));
const settle = () => new Promise((resolve) => setTimeout(resolve, 200));
const steps = [
  ["write deep", false, () => fs.writeFileSync(path.join(root, "sub/deep/a.txt"), "b")],
  ["create top", false, () => fs.writeFileSync(path.join(root, "top.txt"), "x")],
  ["mkdir", true, () => fs.mkdirSync(path.join(root, "new"))],
  ["file in new", false, () => fs.writeFileSync(path.join(root, "new/n.txt"), "n")],
  ["mkdir -p", true, () => fs.mkdirSync(path.join(root, "p/q"), { recursive: true })],
  ["file in p/q", false, () => fs.writeFileSync(path.join(root, "p/q/z.txt"), "z")],
  ["unlink deep", true, () => fs.unlinkSync(path.join(root, "sub/deep/a.txt"))],
  ["rmdir deep", true, () => fs.rmdirSync(path.join(root, "sub/deep"))],
];
await settle();
for (const [label, withKinds, action] of steps) {
  seen.length = 0;
  action();
  await settle();
  const names = new Set(seen.map(([type, name]) => (withKinds || label === "write deep" ? `${type} ${name}` : name)));
  print(label, [...names].sort().join(" | "));
}
let closed = false;
watcher.on("close", () => (closed = true));
watcher.close();
seen.length = 0;
fs.writeFileSync(path.join(root, "top.txt"), "y");
fs.writeFileSync(path.join(root, "p/q/z.txt"), "y");
await settle();
print("after close", seen.length, closed);
// The watch of a directory inside the tree, beside the recursive one, goes on
// after the recursive one closed.
const inner = fs.watch(path.join(root, "p"), (type, name) => seen.push([type, name]));
const outer = fs.watch(root, { recursive: true }, () => {});
outer.close();
fs.writeFileSync(path.join(root, "p/inner.txt"), "i");
await settle();
inner.close();
print("inner", [...new Set(seen.map(([, name]) => name))].join());
