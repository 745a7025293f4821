import { print } from "../print.mjs";
import { Readable, Transform, pipeline } from "readable-stream";
const upper = new Transform({
  transform(chunk, enc, cb) {
    cb(null, chunk.toString().toUpperCase());
  },
});
const chunks = [];
upper.on("data", (c) => chunks.push(c.toString()));
pipeline(Readable.from(["ab", "cd"]), upper, (err) => print(err, chunks));
