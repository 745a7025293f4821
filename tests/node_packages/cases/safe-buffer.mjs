import { print } from "../print.mjs";
import { Buffer as SafeBuffer } from "safe-buffer";
const buf = SafeBuffer.alloc(4, "ab");
print(buf, SafeBuffer.from("68656c6c6f", "hex").toString(), SafeBuffer.isBuffer(buf), buf.readUInt16BE(0));
