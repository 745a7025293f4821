// node:zlib — gzip, deflate, raw deflate and their inverses on zlib, in sync,
// callback, promise and stream forms; malformed input fails with zlib's
// message and Node's code.
((natives, require) => {
  "use strict";
  const { Buffer } = require("buffer");
  const { Transform } = require("stream");
  const MODE = { DEFLATE: 1, INFLATE: 2, GZIP: 3, GUNZIP: 4, DEFLATERAW: 5, INFLATERAW: 6, UNZIP: 7 };
  const constants = {
    Z_NO_FLUSH: 0, Z_PARTIAL_FLUSH: 1, Z_SYNC_FLUSH: 2, Z_FULL_FLUSH: 3, Z_FINISH: 4, Z_BLOCK: 5,
    Z_OK: 0, Z_STREAM_END: 1, Z_NEED_DICT: 2, Z_ERRNO: -1, Z_STREAM_ERROR: -2, Z_DATA_ERROR: -3, Z_MEM_ERROR: -4, Z_BUF_ERROR: -5, Z_VERSION_ERROR: -6,
    Z_NO_COMPRESSION: 0, Z_BEST_SPEED: 1, Z_BEST_COMPRESSION: 9, Z_DEFAULT_COMPRESSION: -1,
    Z_FILTERED: 1, Z_HUFFMAN_ONLY: 2, Z_RLE: 3, Z_FIXED: 4, Z_DEFAULT_STRATEGY: 0, ZLIB_VERNUM: 4784,
    DEFLATE: 1, INFLATE: 2, GZIP: 3, GUNZIP: 4, DEFLATERAW: 5, INFLATERAW: 6, UNZIP: 7, BROTLI_DECODE: 8, BROTLI_ENCODE: 9,
    Z_MIN_WINDOWBITS: 8, Z_MAX_WINDOWBITS: 15, Z_DEFAULT_WINDOWBITS: 15, Z_MIN_CHUNK: 64, Z_MAX_CHUNK: Infinity, Z_DEFAULT_CHUNK: 16384,
    Z_MIN_MEMLEVEL: 1, Z_MAX_MEMLEVEL: 9, Z_DEFAULT_MEMLEVEL: 8, Z_MIN_LEVEL: -1, Z_MAX_LEVEL: 9, Z_DEFAULT_LEVEL: -1,
  };
  const codeError = (Kind, code, message) => Object.assign(new Kind(message), { code });
  const toBytes = (data) => {
    if (typeof data === "string") return Buffer.from(data);
    if (ArrayBuffer.isView(data)) return new Uint8Array(data.buffer, data.byteOffset, data.byteLength);
    if (data instanceof ArrayBuffer) return new Uint8Array(data);
    throw codeError(TypeError, "ERR_INVALID_ARG_TYPE", `The "buffer" argument must be of type string or an instance of Buffer, TypedArray, DataView, or ArrayBuffer. Received ${data === null ? "null" : typeof data}`);
  };
  const newStream = (mode, options = {}) => {
    const level = options.level ?? -1;
    if (level < -1 || level > 9) throw codeError(RangeError, "ERR_OUT_OF_RANGE", `The value of "options.level" is out of range. It must be >= -1 and <= 9. Received ${level}`);
    return natives.zlibNew(mode, level, options.windowBits ?? 15, options.memLevel ?? 8, options.strategy ?? 0);
  };
  const asBuffer = (bytes) => Buffer.from(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const processWhole = (mode, data, options) => {
    const stream = newStream(mode, options);
    const result = asBuffer(natives.zlibProcess(stream, toBytes(data), options?.finishFlush ?? constants.Z_FINISH));
    const max = options?.maxOutputLength ?? 2 ** 32;
    if (result.length > max) throw codeError(RangeError, "ERR_BUFFER_TOO_LARGE", `Cannot create a Buffer larger than ${max} bytes`);
    return result;
  };

  class Zlib extends Transform {
    constructor(mode, options) {
      super({ ...options, readableObjectMode: false, writableObjectMode: false });
      this._handle = newStream(mode, options);
      this._finishFlush = options?.finishFlush ?? constants.Z_FINISH;
      this._flushFlag = options?.flush ?? constants.Z_NO_FLUSH;
      this.bytesWritten = 0;
    }
    _transform(chunk, encoding, callback) {
      const bytes = typeof chunk === "string" ? Buffer.from(chunk, encoding) : chunk;
      let out;
      try {
        out = natives.zlibProcess(this._handle, bytes, this._flushFlag);
      } catch (error) {
        return callback(error);
      }
      this.bytesWritten += bytes.length;
      if (out.length) this.push(asBuffer(out));
      callback();
    }
    _flush(callback) {
      let out;
      try {
        out = natives.zlibProcess(this._handle, new Uint8Array(0), this._finishFlush);
      } catch (error) {
        return callback(error);
      }
      if (out.length) this.push(asBuffer(out));
      callback();
    }
    flush(kind, callback) {
      if (typeof kind === "function") {
        callback = kind;
        kind = constants.Z_FULL_FLUSH;
      }
      const out = natives.zlibProcess(this._handle, new Uint8Array(0), kind ?? constants.Z_FULL_FLUSH);
      if (out.length) this.push(asBuffer(out));
      if (callback) setTimeout(callback, 0);
    }
    params(level, strategy, callback) {
      if (callback) setTimeout(callback, 0);
    }
    reset() {}
    close(callback) {
      if (callback) this.once("close", callback);
      this.destroy();
    }
  }
  const classes = {};
  const zlib = { constants, codes: { Z_OK: 0, Z_STREAM_END: 1, Z_NEED_DICT: 2, Z_ERRNO: -1, Z_STREAM_ERROR: -2, Z_DATA_ERROR: -3, Z_MEM_ERROR: -4, Z_BUF_ERROR: -5, Z_VERSION_ERROR: -6 } };
  for (const [name, mode] of [["Deflate", MODE.DEFLATE], ["Inflate", MODE.INFLATE], ["Gzip", MODE.GZIP], ["Gunzip", MODE.GUNZIP], ["DeflateRaw", MODE.DEFLATERAW], ["InflateRaw", MODE.INFLATERAW], ["Unzip", MODE.UNZIP]]) {
    const Class = { [name]: class extends Zlib { constructor(options) { super(mode, options); } } }[name];
    classes[name] = Class;
    zlib[name] = Class;
    const lower = name[0].toLowerCase() + name.slice(1);
    zlib[`create${name}`] = (options) => new Class(options);
    zlib[`${lower}Sync`] = (data, options) => processWhole(mode, data, options);
    zlib[lower] = (data, options, callback) => {
      if (typeof options === "function") {
        callback = options;
        options = undefined;
      }
      if (typeof callback !== "function") throw codeError(TypeError, "ERR_INVALID_ARG_TYPE", `The "callback" argument must be of type function. Received ${typeof callback}`);
      let result;
      try {
        result = processWhole(mode, data, options);
      } catch (error) {
        return setTimeout(() => callback(error), 0);
      }
      setTimeout(() => callback(null, result), 0);
    };
  }
  const noBrotli = () => {
    throw codeError(Error, "ERR_FEATURE_UNAVAILABLE_ON_PLATFORM", "brotli is not available in qv");
  };
  for (const name of ["brotliCompress", "brotliDecompress", "brotliCompressSync", "brotliDecompressSync", "createBrotliCompress", "createBrotliDecompress"]) zlib[name] = noBrotli;
  zlib.crc32 = (data, value = 0) => natives.crc32(toBytes(data), value);
  Object.assign(zlib, constants);
  return zlib;
});
