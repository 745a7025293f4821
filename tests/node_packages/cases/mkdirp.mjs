import { print } from "../print.mjs";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { mkdirp } from "mkdirp";
const dir = fs.mkdtempSync(path.join(os.tmpdir(), "mkdirp-"));
const made = await mkdirp(path.join(dir, "x/y/z"));
print(path.relative(dir, made), fs.statSync(path.join(dir, "x/y/z")).isDirectory(), mkdirp.sync(path.join(dir, "x")));
fs.rmSync(dir, { recursive: true });
