import { print } from "../print.mjs";
import tar from "tar-stream";
const pack = tar.pack();
pack.entry({ name: "hello.txt", mtime: new Date(0) }, "hello tar");
pack.finalize();
const extract = tar.extract();
const seen = [];
extract.on("entry", (header, stream, next) => {
  const parts = [];
  stream.on("data", (d) => parts.push(d));
  stream.on("end", () => {
    seen.push([header.name, header.size, Buffer.concat(parts).toString()]);
    next();
  });
});
extract.on("finish", () => print(seen));
pack.pipe(extract);
