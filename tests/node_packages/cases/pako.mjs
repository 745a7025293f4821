import { print } from "../print.mjs";
import * as pako from "pako";
import zlib from "node:zlib";
const packed = pako.deflate("pako and zlib agree");
print(zlib.inflateSync(Buffer.from(packed)).toString(), pako.inflate(zlib.deflateSync("back"), { to: "string" }));
