import { print } from "../print.mjs";
import split2 from "split2";
import { Readable } from "node:stream";
const lines = [];
Readable.from(["one\ntw", "o\nthree"]).pipe(split2()).on("data", (l) => lines.push(l)).on("end", () => print(lines));
