// Buffer: each encoding with valid and malformed input, number reads and
import { print } from "../node_packages/print.mjs";
// writes, and the errors of out-of-range offsets.
const show = (value) => (value instanceof Uint8Array ? Buffer.from(value).toString("hex") : value);
const attempt = (label, fn) => {
  try {
    print(label, JSON.stringify(show(fn())));
  } catch (error) {
    print(label, error.name, error.code, error.message);
  }
};
const strings = ["", "hello", "héllo wörld €", "😀", "\ud800", "a\u0000b"];
const encodings = ["utf8", "utf16le", "latin1", "ascii", "base64", "base64url", "hex"];
for (const encoding of encodings) {
  for (const text of strings) attempt(`from ${encoding} ${JSON.stringify(text)}`, () => Buffer.from(text, encoding));
  for (const hex of ["", "00", "ff", "c3a9", "e282", "f09f9880", "80bf", "616263ff", "fffe4100"]) {
    attempt(`toString ${encoding} ${hex}`, () => Buffer.from(hex, "hex").toString(encoding));
  }
}
for (const text of ["aGVsbG8", "aGVs bG8=", "aGVsbG8===", "a-_b", "!!!", "aGVsbG8=extra"]) attempt(`base64 ${text}`, () => Buffer.from(text, "base64"));
for (const text of ["abc", "0g12", "ABCDEF", "1"]) attempt(`hex ${text}`, () => Buffer.from(text, "hex"));
const b = Buffer.from([1, 2, 3, 4, 5, 6, 7, 8, 0xff, 0x80]);
for (const method of ["readUInt8", "readInt8", "readUInt16LE", "readUInt16BE", "readInt16LE", "readInt32BE", "readUInt32LE", "readFloatLE", "readDoubleBE", "readBigUInt64LE", "readBigInt64BE"]) {
  for (const offset of [0, 2, 8, 9, 10, -1, 1.5, "1"]) attempt(`${method}(${JSON.stringify(offset)})`, () => String(b[method](offset)));
}
for (const [method, value, offset] of [["writeUInt8", 256, 0], ["writeInt8", -129, 0], ["writeUInt16LE", 65535, 0], ["writeInt32BE", -1, 4], ["writeUInt32LE", 2 ** 32, 0], ["writeDoubleLE", 1.5, 2], ["writeBigInt64LE", 5n, 2], ["writeBigInt64LE", 5, 0], ["writeUInt16BE", 1, 9]]) {
  attempt(`${method}(${String(value)}, ${offset})`, () => {
    const copy = Buffer.from(b);
    const end = copy[method](value, offset);
    return `${end} ${copy.toString("hex")}`;
  });
}
for (const [method, length] of [["readUIntLE", 3], ["readIntBE", 6], ["readUIntBE", 7], ["readIntLE", 0]]) attempt(`${method}(0, ${length})`, () => String(b[method](0, length)));
attempt("compare", () => [Buffer.compare(Buffer.from("a"), Buffer.from("b")), Buffer.from("abc").compare(Buffer.from("abd"), 0, 2, 0, 2), Buffer.from("b").equals(Buffer.from("b"))].join());
attempt("concat", () => Buffer.concat([Buffer.from("ab"), new Uint8Array([99]), Buffer.alloc(0)], 5));
attempt("indexOf", () => [b.indexOf(3), b.indexOf(Buffer.from([7, 8])), b.lastIndexOf(0xff), Buffer.from("abcabc").indexOf("c", 3), Buffer.from("abcabc").lastIndexOf("ab"), b.includes(9)].join());
attempt("fill", () => Buffer.alloc(7).fill("ab", 1, 6));
attempt("fill hex", () => Buffer.alloc(4, "zz", "hex"));
attempt("slice", () => {
  const whole = Buffer.from("abcdef");
  const part = whole.slice(1, -2);
  part[0] = 0x5a;
  return `${whole} ${part} ${whole.subarray(-2)} ${whole.slice(4, 2).length}`;
});
attempt("write", () => {
  const target = Buffer.alloc(6);
  return `${target.write("€uro", 1)} ${target.toString("hex")} ${target.write("abc", 4, "latin1")} ${target.write("ff00", 0, 1, "hex")}`;
});
attempt("alloc negative", () => Buffer.alloc(-1));
attempt("from number", () => Buffer.from(5));
attempt("unknown encoding", () => Buffer.from("x", "nope"));
attempt("toJSON", () => JSON.stringify(Buffer.from("hi")));
attempt("byteLength", () => [Buffer.byteLength("héllo"), Buffer.byteLength("aGk=", "base64"), Buffer.byteLength("abcd", "hex"), Buffer.byteLength("ab", "utf16le")].join());
attempt("swap16", () => Buffer.from([1, 2, 3]).swap16());
attempt("copy", () => {
  const target = Buffer.alloc(4);
  return `${Buffer.from("xyz").copy(target, 2)} ${target.toString("hex")}`;
});
attempt("isEncoding", () => ["utf8", "UTF-8", "binary", "nope", ""].map((e) => Buffer.isEncoding(e)).join());
// base64 decoding takes eight characters at a time: a character of neither
// alphabet at each place of a group, and "=" within the data.
const sample = Buffer.from([...Array(40)].map((_, i) => (i * 37) & 255));
print("base64 groups", [...Array(17)].map((_, n) => {
  const text = sample.subarray(0, n + 20).toString("base64");
  return Buffer.from(text.slice(0, n) + "\n*" + text.slice(n), "base64").toString("hex");
}).join(","));
print("base64 stops", Buffer.from("QUJD=REVG", "base64").toString(), Buffer.from("QUJDREVGR0hJSktM", "base64url").toString(), sample.toString("hex"));
