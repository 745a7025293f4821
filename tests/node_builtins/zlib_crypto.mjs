// zlib round trips and corrupt data; crypto known answers.
import { print } from "../node_packages/print.mjs";
import zlib from "node:zlib";
import crypto from "node:crypto";
const data = Buffer.from("The quick brown fox jumps over the lazy dog. ".repeat(50));
for (const [compress, decompress] of [["gzipSync", "gunzipSync"], ["deflateSync", "inflateSync"], ["deflateRawSync", "inflateRawSync"], ["gzipSync", "unzipSync"], ["deflateSync", "unzipSync"]]) {
  const packed = zlib[compress](data, { level: 6 });
  // Compressed bytes differ between zlib builds; the round trip and the
  // stream's header do not.
  print(compress, decompress, zlib[decompress](packed).equals(data), packed.subarray(0, compress === "deflateRawSync" ? 0 : 2).toString("hex"));
}
// Corrupt and truncated streams: each check the decompressor makes, and what
// gunzip does with input after the end of a gzip member.
const packed = zlib.gzipSync(data);
const damaged = (bytes, at, value) => {
  const copy = Buffer.from(bytes);
  const index = at < 0 ? copy.length + at : at;
  copy[index] = value ?? copy[index] ^ 0xff;
  return copy;
};
for (const [label, fn] of [
  ["gunzip garbage", () => zlib.gunzipSync(Buffer.from("not gzip at all"))],
  ["inflate truncated", () => zlib.inflateSync(zlib.deflateSync(data).subarray(0, 20))],
  ["inflateRaw garbage", () => zlib.inflateRawSync(Buffer.from([0xff, 0xff, 0xff]))],
  ["gunzip empty", () => zlib.gunzipSync(Buffer.alloc(0))],
  ["bad level", () => zlib.gzipSync("x", { level: 42 })],
  ["gunzip cut in the header", () => zlib.gunzipSync(packed.subarray(0, 5))],
  ["gunzip cut in the trailer", () => zlib.gunzipSync(packed.subarray(0, packed.length - 3))],
  ["gunzip bad CRC", () => zlib.gunzipSync(damaged(packed, -6))],
  ["gunzip bad length", () => zlib.gunzipSync(damaged(packed, -2))],
  ["gunzip bad method", () => zlib.gunzipSync(damaged(packed, 2, 7))],
  ["gunzip bad flags", () => zlib.gunzipSync(damaged(packed, 3, 0xe0))],
  ["inflate bad header", () => zlib.inflateSync(damaged(zlib.deflateSync(data), 1))],
  ["inflate bad Adler-32", () => zlib.inflateSync(damaged(zlib.deflateSync(data), -1))],
  ["inflateRaw bad block type", () => zlib.inflateRawSync(Buffer.from([0x07]))],
  ["inflateRaw bad stored length", () => zlib.inflateRawSync(Buffer.from([0x01, 0x05, 0x00, 0x00, 0x00]))],
  ["gunzip two members", () => zlib.gunzipSync(Buffer.concat([packed, packed]))],
  ["gunzip zero padding", () => zlib.gunzipSync(Buffer.concat([packed, Buffer.alloc(7)]))],
  ["gunzip trailing junk", () => zlib.gunzipSync(Buffer.concat([packed, Buffer.from("junk")]))],
  ["gunzip member cut after a whole one", () => zlib.gunzipSync(Buffer.concat([packed, packed.subarray(0, 1)]))],
  ["unzip two members", () => zlib.unzipSync(Buffer.concat([packed, packed]))],
]) {
  try {
    print(label, fn().length);
  } catch (error) {
    print(label, error.name, error.code, error.errno, error.message);
  }
}
// Preset dictionaries: zlib and raw streams take them, gzip ignores them.
const dictionary = Buffer.from("quick brown fox lazy dog");
for (const [label, fn] of [
  ["dictionary deflate", () => zlib.inflateSync(zlib.deflateSync(data, { dictionary }), { dictionary }).equals(data)],
  ["dictionary in the zlib header", () => zlib.deflateSync(data, { dictionary }).subarray(2, 6).toString("hex")],
  ["dictionary raw", () => zlib.inflateRawSync(zlib.deflateRawSync(data, { dictionary }), { dictionary: new Uint8Array(dictionary) }).equals(data)],
  ["dictionary raw is used", () => zlib.deflateRawSync(data, { dictionary }).length < zlib.deflateRawSync(data).length],
  ["dictionary gzip ignored", () => zlib.gunzipSync(zlib.gzipSync(data, { dictionary })).equals(data)],
  ["dictionary unzip", () => zlib.unzipSync(zlib.deflateSync(data, { dictionary }), { dictionary: dictionary.buffer.slice(dictionary.byteOffset, dictionary.byteOffset + dictionary.length) }).equals(data)],
  ["dictionary missing", () => zlib.inflateSync(zlib.deflateSync(data, { dictionary }))],
  ["dictionary wrong", () => zlib.inflateSync(zlib.deflateSync(data, { dictionary }), { dictionary: Buffer.from("another one") })],
  ["dictionary raw missing", () => zlib.inflateRawSync(zlib.deflateRawSync(data, { dictionary }))],
  ["dictionary not bytes", () => zlib.deflateSync(data, { dictionary: "quick" })],
]) {
  try {
    print(label, fn());
  } catch (error) {
    print(label, error.name, error.code, error.errno, error.message);
  }
}
// Output many times the size of its input, and the levels, window sizes,
// memory levels and strategies that take paths of their own in the compressor.
const repeated = Buffer.alloc(4 << 20, "abc");
print("4 MB from a few KB", zlib.gunzipSync(zlib.gzipSync(repeated)).equals(repeated), zlib.inflateRawSync(zlib.deflateRawSync(repeated)).equals(repeated));
const { Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED } = zlib.constants;
const formats = [["gzipSync", "gunzipSync"], ["deflateSync", "inflateSync"], ["deflateRawSync", "inflateRawSync"]];
for (const [level, windowBits, memLevel, strategy] of [[0, 15, 8, 0], [1, 15, 8, 0], [1, 9, 1, 0], [4, 10, 8, 0], [9, 15, 9, 0], [6, 15, 8, Z_FILTERED], [6, 15, 8, Z_HUFFMAN_ONLY], [6, 15, 8, Z_RLE], [6, 15, 8, Z_FIXED]]) {
  const options = { level, windowBits, memLevel, strategy };
  const inputs = [data, repeated.subarray(0, 100000), crypto.randomBytes(5000)];
  print("options", level, windowBits, memLevel, strategy, ...formats.map(([compress, decompress]) => inputs.every((input) => zlib[decompress](zlib[compress](input, options), { windowBits }).equals(input))));
}
// Option values out of range or of the wrong type: each format's window
// limits (gzip needs 9, raw deflate takes 8 as 9) and a decompressor's 0.
const attempt = (label, fn) => {
  try {
    print(label, fn());
  } catch (error) {
    print(label, error.name, error.code, error.message);
  }
};
for (const [compress, decompress] of formats) {
  for (const windowBits of [7, 8, 16]) attempt(`${compress} windowBits ${windowBits}`, () => zlib[decompress](zlib[compress](data, { windowBits }), { windowBits: 15 }).equals(data));
}
for (const [key, value] of [["level", "3"], ["level", Infinity], ["level", NaN], ["level", {}], ["memLevel", 0], ["memLevel", 10], ["strategy", 5], ["windowBits", null], ["windowBits", 12.5]]) {
  attempt(`${key} ${String(value)}`, () => zlib.inflateSync(zlib.deflateSync(data, { [key]: value })).equals(data));
}
for (const windowBits of [0, 8]) {
  for (const [compress, decompress] of [["deflateSync", "inflateSync"], ["gzipSync", "gunzipSync"], ["gzipSync", "unzipSync"]]) {
    attempt(`${decompress} windowBits ${windowBits}`, () => zlib[decompress](zlib[compress](data), { windowBits }).equals(data));
  }
}
await new Promise((resolve) =>
  zlib.gzip(data, (err, packed) =>
    zlib.gunzip(packed, (err2, back) => {
      print("callback round trip", err, err2, back.equals(data));
      resolve();
    }),
  ),
);
await new Promise((resolve) => {
  const gzip = zlib.createGzip();
  const gunzip = zlib.createGunzip();
  const parts = [];
  gunzip.on("data", (chunk) => parts.push(chunk));
  gunzip.on("end", () => {
    print("stream round trip", Buffer.concat(parts).equals(data));
    resolve();
  });
  gzip.pipe(gunzip);
  gzip.write(data.subarray(0, 100));
  gzip.end(data.subarray(100));
});
await new Promise((resolve) => {
  // Two gzip members, the second split across writes.
  const gunzip = zlib.createGunzip();
  const parts = [];
  gunzip.on("data", (chunk) => parts.push(chunk));
  gunzip.on("end", () => {
    print("stream of two members", Buffer.concat(parts).equals(Buffer.concat([data, data])));
    resolve();
  });
  gunzip.write(packed);
  gunzip.write(packed.subarray(0, 10));
  gunzip.end(packed.subarray(10));
});
// brotli: round trips in every form, params, corrupt and truncated data.
const { BROTLI_PARAM_QUALITY, BROTLI_PARAM_MODE, BROTLI_MODE_TEXT, BROTLI_PARAM_SIZE_HINT } = zlib.constants;
const best = zlib.brotliCompressSync(data);
const fast = zlib.brotliCompressSync(data, { params: { [BROTLI_PARAM_QUALITY]: 1 } });
print("brotli", zlib.brotliDecompressSync(best).equals(data), zlib.brotliDecompressSync(fast).equals(data), fast.length > best.length, zlib.brotliCompressSync("").toString("hex"), zlib.brotliCompressSync("x", { params: { [BROTLI_PARAM_MODE]: BROTLI_MODE_TEXT, [BROTLI_PARAM_SIZE_HINT]: 1 } }).toString("hex"));
for (const [label, fn] of [["garbage", () => zlib.brotliDecompressSync(Buffer.from("garbage here!"))], ["ones", () => zlib.brotliDecompressSync(Buffer.from([0xff, 0xff, 0xff, 0xff]))], ["truncated", () => zlib.brotliDecompressSync(best.subarray(0, 5))], ["empty", () => zlib.brotliDecompressSync(Buffer.alloc(0))], ["bad param", () => zlib.brotliCompressSync("x", { params: { 9999: 1 } })], ["max output", () => zlib.brotliDecompressSync(best, { maxOutputLength: 100 })]]) {
  try {
    print("brotli", label, fn().length);
  } catch (error) {
    print("brotli", label, error.name, error.code, error.errno, error.message);
  }
}
await new Promise((resolve) => zlib.brotliDecompress(Buffer.from("garbage"), (error) => resolve(print("brotli callback", error.code, error.message))));
await new Promise((resolve) => {
  const compress = zlib.createBrotliCompress({ params: { [BROTLI_PARAM_QUALITY]: 4 } });
  const decompress = zlib.createBrotliDecompress();
  const parts = [];
  decompress.on("data", (chunk) => parts.push(chunk));
  decompress.on("end", () => resolve(print("brotli stream", Buffer.concat(parts).equals(Buffer.concat([data, data])))));
  compress.pipe(decompress);
  compress.write(data);
  compress.end(data);
});
print(zlib.crc32("hello"), zlib.crc32(Buffer.from("world"), 12345));
for (const algorithm of ["md5", "sha1", "sha256", "sha384", "sha512", "SHA256"]) {
  print(algorithm, crypto.createHash(algorithm).update("abc").update(Buffer.from("def")).digest("hex"), crypto.createHash(algorithm).digest("base64"));
  print("hmac", algorithm, crypto.createHmac(algorithm, "key").update("message").digest("hex"), crypto.createHmac(algorithm, "").digest("base64url"));
}
const running = crypto.createHash("sha256").update("part1");
const copy = running.copy();
print(running.update("a").digest("hex") !== copy.update("b").digest("hex"));
print(crypto.pbkdf2Sync("password", "salt", 1, 20, "sha1").toString("hex"), crypto.pbkdf2Sync("password", "salt", 4096, 32, "sha256").toString("hex"));
print(crypto.scryptSync("password", "NaCl", 64, { N: 1024, r: 8, p: 16 }).toString("hex"));
const key = Buffer.from("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", "hex");
const iv = Buffer.from("cafebabefacedbaddecaf888", "hex");
const gcm = crypto.createCipheriv("aes-256-gcm", key, iv);
gcm.setAAD(Buffer.from("header"));
const sealed = Buffer.concat([gcm.update("attack at dawn"), gcm.final()]);
const tag = gcm.getAuthTag();
print("gcm", sealed.toString("hex"), tag.toString("hex"));
const open = crypto.createDecipheriv("aes-256-gcm", key, iv);
open.setAAD(Buffer.from("header"));
open.setAuthTag(tag);
print("gcm open", Buffer.concat([open.update(sealed), open.final()]).toString());
const forged = crypto.createDecipheriv("aes-256-gcm", key, iv);
forged.setAuthTag(Buffer.alloc(16));
forged.update(sealed);
try {
  forged.final();
} catch (error) {
  print("forged:", error.message);
}
const cbc = crypto.createCipheriv("aes-128-cbc", key.subarray(0, 16), key.subarray(16));
const encrypted = cbc.update("sixteen byte msg and more", "utf8", "base64") + cbc.final("base64");
const decipher = crypto.createDecipheriv("aes-128-cbc", key.subarray(0, 16), key.subarray(16));
print("cbc", encrypted, decipher.update(encrypted, "base64", "utf8") + decipher.final("utf8"));
try {
  crypto.createCipheriv("aes-128-cbc", Buffer.alloc(5), Buffer.alloc(16));
} catch (error) {
  print("short key:", error.code, error.message);
}
try {
  crypto.createHash("nope");
} catch (error) {
  print("bad hash:", error.message);
}
print(crypto.timingSafeEqual(Buffer.from("ab"), Buffer.from("ab")), crypto.randomBytes(8).length, crypto.randomUUID().length, crypto.randomInt(5, 6));
try {
  crypto.timingSafeEqual(Buffer.from("a"), Buffer.from("ab"));
} catch (error) {
  print(error.code, error.message);
}
