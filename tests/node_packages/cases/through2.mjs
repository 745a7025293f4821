import { print } from "../print.mjs";
import through2 from "through2";
import { Readable } from "node:stream";
const out = [];
Readable.from(["1", "2", "3"])
  .pipe(through2.obj(function (chunk, enc, cb) {
    cb(null, Number(chunk) * 10);
  }))
  .on("data", (n) => out.push(n))
  .on("end", () => print(out));
