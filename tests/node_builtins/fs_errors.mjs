// fs: the error objects of failing calls (code, errno, syscall, path, dest,
import { print } from "../node_packages/print.mjs";
// message), in sync, callback and promise forms.
import fs from "node:fs";
import path from "node:path";
const dir = process.argv[2];
const file = path.join(dir, "file.txt");
fs.writeFileSync(file, "content");
fs.mkdirSync(path.join(dir, "full"));
fs.writeFileSync(path.join(dir, "full", "x"), "");
const missing = path.join(dir, "missing");
const describe = (error) => JSON.stringify({ name: error.name, code: error.code, errno: error.errno, syscall: error.syscall, path: error.path?.replace(dir, "<dir>"), dest: error.dest?.replace(dir, "<dir>"), message: error.message.replaceAll(dir, "<dir>") });
const calls = [
  ["readFileSync missing", () => fs.readFileSync(missing)],
  ["readFileSync directory", () => fs.readFileSync(dir)],
  ["readFileSync NUL", () => fs.readFileSync("a\u0000b")],
  ["readFileSync number", () => fs.readFileSync(true)],
  ["writeFileSync into missing dir", () => fs.writeFileSync(path.join(missing, "f"), "x")],
  ["writeFileSync directory", () => fs.writeFileSync(dir, "x")],
  ["mkdirSync existing", () => fs.mkdirSync(dir)],
  ["mkdirSync under file", () => fs.mkdirSync(path.join(file, "sub"), { recursive: true })],
  ["rmdirSync non-empty", () => fs.rmdirSync(path.join(dir, "full"))],
  ["rmSync directory", () => fs.rmSync(path.join(dir, "full"))],
  ["rmSync missing", () => fs.rmSync(missing)],
  ["rmSync missing force", () => fs.rmSync(missing, { force: true })],
  ["unlinkSync missing", () => fs.unlinkSync(missing)],
  ["renameSync missing", () => fs.renameSync(missing, path.join(dir, "other"))],
  ["readdirSync file", () => fs.readdirSync(file)],
  ["statSync missing", () => fs.statSync(missing)],
  ["statSync missing quiet", () => fs.statSync(missing, { throwIfNoEntry: false })],
  ["lstatSync under file", () => fs.lstatSync(path.join(file, "x"))],
  ["openSync missing", () => fs.openSync(missing, "r")],
  ["openSync exclusive", () => fs.openSync(file, "wx")],
  ["openSync bad flag", () => fs.openSync(file, "q")],
  ["closeSync bad fd", () => fs.closeSync(9999)],
  ["accessSync missing", () => fs.accessSync(missing)],
  ["copyFileSync missing", () => fs.copyFileSync(missing, path.join(dir, "c"))],
  ["copyFileSync exclusive", () => fs.copyFileSync(file, file, fs.constants.COPYFILE_EXCL)],
  ["realpathSync missing", () => fs.realpathSync(missing)],
  ["readlinkSync file", () => fs.readlinkSync(file)],
  ["existsSync NUL", () => fs.existsSync("a\u0000b")],
  ["existsSync missing", () => fs.existsSync(missing)],
];
for (const [label, call] of calls) {
  try {
    print(label, "->", JSON.stringify(call()));
  } catch (error) {
    print(label, "!!", describe(error));
  }
}
await fs.promises.readFile(missing).catch((error) => print("promises.readFile", describe(error)));
await fs.promises.mkdir(dir).catch((error) => print("promises.mkdir", describe(error)));
fs.stat(missing, (error) => print("stat callback", describe(error)));
const entries = fs.readdirSync(dir, { withFileTypes: true }).map((d) => [d.name, d.isFile(), d.isDirectory()]).sort();
print(JSON.stringify(entries), fs.statSync(file).size, fs.statSync(dir).isDirectory());
