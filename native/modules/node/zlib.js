// node:zlib — gzip, deflate, raw deflate and their inverses on zlib, and
// brotli on libbrotli, in sync, callback, promise and stream forms; malformed
// input fails with the library's message and Node's code.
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
    BROTLI_OPERATION_PROCESS: 0, BROTLI_OPERATION_FLUSH: 1, BROTLI_OPERATION_FINISH: 2, BROTLI_OPERATION_EMIT_METADATA: 3,
    BROTLI_PARAM_MODE: 0, BROTLI_MODE_GENERIC: 0, BROTLI_MODE_TEXT: 1, BROTLI_MODE_FONT: 2, BROTLI_DEFAULT_MODE: 0,
    BROTLI_PARAM_QUALITY: 1, BROTLI_MIN_QUALITY: 0, BROTLI_MAX_QUALITY: 11, BROTLI_DEFAULT_QUALITY: 11,
    BROTLI_PARAM_LGWIN: 2, BROTLI_MIN_WINDOW_BITS: 10, BROTLI_MAX_WINDOW_BITS: 24, BROTLI_LARGE_MAX_WINDOW_BITS: 30, BROTLI_DEFAULT_WINDOW: 22,
    BROTLI_PARAM_LGBLOCK: 3, BROTLI_MIN_INPUT_BLOCK_BITS: 16, BROTLI_MAX_INPUT_BLOCK_BITS: 24,
    BROTLI_PARAM_DISABLE_LITERAL_CONTEXT_MODELING: 4, BROTLI_PARAM_SIZE_HINT: 5, BROTLI_PARAM_LARGE_WINDOW: 6, BROTLI_PARAM_NPOSTFIX: 7, BROTLI_PARAM_NDIRECT: 8,
    BROTLI_DECODER_RESULT_ERROR: 0, BROTLI_DECODER_RESULT_SUCCESS: 1, BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT: 2, BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT: 3,
    BROTLI_DECODER_PARAM_DISABLE_RING_BUFFER_REALLOCATION: 0, BROTLI_DECODER_PARAM_LARGE_WINDOW: 1,
    BROTLI_DECODER_NO_ERROR: 0, BROTLI_DECODER_SUCCESS: 1, BROTLI_DECODER_NEEDS_MORE_INPUT: 2, BROTLI_DECODER_NEEDS_MORE_OUTPUT: 3,
    BROTLI_DECODER_ERROR_FORMAT_EXUBERANT_NIBBLE: -1, BROTLI_DECODER_ERROR_FORMAT_RESERVED: -2, BROTLI_DECODER_ERROR_FORMAT_EXUBERANT_META_NIBBLE: -3,
    BROTLI_DECODER_ERROR_FORMAT_SIMPLE_HUFFMAN_ALPHABET: -4, BROTLI_DECODER_ERROR_FORMAT_SIMPLE_HUFFMAN_SAME: -5, BROTLI_DECODER_ERROR_FORMAT_CL_SPACE: -6,
    BROTLI_DECODER_ERROR_FORMAT_HUFFMAN_SPACE: -7, BROTLI_DECODER_ERROR_FORMAT_CONTEXT_MAP_REPEAT: -8, BROTLI_DECODER_ERROR_FORMAT_BLOCK_LENGTH_1: -9,
    BROTLI_DECODER_ERROR_FORMAT_BLOCK_LENGTH_2: -10, BROTLI_DECODER_ERROR_FORMAT_TRANSFORM: -11, BROTLI_DECODER_ERROR_FORMAT_DICTIONARY: -12,
    BROTLI_DECODER_ERROR_FORMAT_WINDOW_BITS: -13, BROTLI_DECODER_ERROR_FORMAT_PADDING_1: -14, BROTLI_DECODER_ERROR_FORMAT_PADDING_2: -15,
    BROTLI_DECODER_ERROR_FORMAT_DISTANCE: -16, BROTLI_DECODER_ERROR_DICTIONARY_NOT_SET: -19, BROTLI_DECODER_ERROR_INVALID_ARGUMENTS: -20,
    BROTLI_DECODER_ERROR_ALLOC_CONTEXT_MODES: -21, BROTLI_DECODER_ERROR_ALLOC_TREE_GROUPS: -22, BROTLI_DECODER_ERROR_ALLOC_CONTEXT_MAP: -25,
    BROTLI_DECODER_ERROR_ALLOC_RING_BUFFER_1: -26, BROTLI_DECODER_ERROR_ALLOC_RING_BUFFER_2: -27, BROTLI_DECODER_ERROR_ALLOC_BLOCK_TYPE_TREES: -30,
    BROTLI_DECODER_ERROR_UNREACHABLE: -31,
  };
  // The flush flags of each family: between chunks, at the end, and flush()'s.
  const ZLIB_FLAGS = { none: constants.Z_NO_FLUSH, finish: constants.Z_FINISH, full: constants.Z_FULL_FLUSH };
  const BROTLI_FLAGS = { none: constants.BROTLI_OPERATION_PROCESS, finish: constants.BROTLI_OPERATION_FINISH, full: constants.BROTLI_OPERATION_FLUSH };
  const MAX_BROTLI_PARAM = 8;
  const codeError = (Kind, code, message) => Object.assign(new Kind(message), { code });
  const toBytes = (data) => {
    if (typeof data === "string") return Buffer.from(data);
    if (ArrayBuffer.isView(data)) return new Uint8Array(data.buffer, data.byteOffset, data.byteLength);
    if (data instanceof ArrayBuffer) return new Uint8Array(data);
    throw codeError(TypeError, "ERR_INVALID_ARG_TYPE", `The "buffer" argument must be of type string or an instance of Buffer, TypedArray, DataView, or ArrayBuffer. Received ${data === null ? "null" : typeof data}`);
  };
  // How node shows a wrong value in an ERR_INVALID_ARG_TYPE message.
  const received = (value) =>
    value == null ? String(value) : typeof value === "object" ? `an instance of ${value.constructor?.name ?? "Object"}`
      : typeof value === "string" ? `type string ('${value}')` : `type ${typeof value} (${String(value)})`;
  // A numeric option as node reads it: missing or NaN takes the default, any
  // other value must be a finite number within its range.
  const rangeOption = (options, key, lower, upper, fallback) => {
    const value = options[key];
    if (value === undefined || Number.isNaN(value)) return fallback;
    const name = `options.${key}`;
    if (typeof value !== "number") throw codeError(TypeError, "ERR_INVALID_ARG_TYPE", `The "${name}" property must be of type number. Received ${received(value)}`);
    const bounds = Number.isFinite(value) ? `>= ${lower} and <= ${upper}` : "a finite number";
    if (!(value >= lower && value <= upper)) throw codeError(RangeError, "ERR_OUT_OF_RANGE", `The value of "${name}" is out of range. It must be ${bounds}. Received ${value}`);
    return value;
  };
  const newStream = (mode, options = {}) => {
    const level = rangeOption(options, "level", -1, 9, -1);
    // A decompressor given windowBits 0 takes the window size from the data's
    // header; gzip needs at least 9, and raw deflate takes 8 as 9.
    const inflating = mode === MODE.INFLATE || mode === MODE.GUNZIP || mode === MODE.UNZIP;
    let windowBits = inflating && options.windowBits === 0 ? 0 : rangeOption(options, "windowBits", mode === MODE.GZIP ? 9 : 8, 15, 15);
    if (mode === MODE.DEFLATERAW && windowBits === 8) windowBits = 9;
    const memLevel = rangeOption(options, "memLevel", 1, 9, 8);
    const strategy = rangeOption(options, "strategy", 0, 4, 0);
    const { dictionary } = options;
    if (dictionary !== undefined && !ArrayBuffer.isView(dictionary) && !(dictionary instanceof ArrayBuffer)) {
      throw codeError(TypeError, "ERR_INVALID_ARG_TYPE", `The "options.dictionary" property must be an instance of Buffer, TypedArray, DataView, or ArrayBuffer. Received ${received(dictionary)}`);
    }
    return natives.zlibNew(mode, level, windowBits, memLevel, strategy, dictionary === undefined ? undefined : toBytes(dictionary));
  };
  // A brotli codec's handle: params maps BROTLI_PARAM_* numbers to values.
  const newBrotli = (encode, options = {}) => {
    const settings = [];
    for (const [key, value] of Object.entries(options.params ?? {})) {
      const number = Number(key);
      if (!Number.isInteger(number) || number < 0 || number > MAX_BROTLI_PARAM) throw codeError(RangeError, "ERR_BROTLI_INVALID_PARAM", `${key} is not a valid Brotli parameter`);
      if (typeof value !== "number" && typeof value !== "boolean") throw codeError(TypeError, "ERR_INVALID_ARG_TYPE", `The "options.params[key]" property must be of type number. Received ${typeof value}`);
      settings.push(number, Number(value));
    }
    return natives.brotliNew(encode, settings);
  };
  // A function (bytes, flag, limit) → output over a new codec of a family.
  const zlibCodec = (mode, options) => {
    const handle = newStream(mode, options);
    return (bytes, flag) => natives.zlibProcess(handle, bytes, flag);
  };
  // Node names a decoder's error by its constant: ERR__ERROR_FORMAT_PADDING_1, ...
  const decoderErrorCode = (errno) => {
    const name = Object.keys(constants).find((key) => key.startsWith("BROTLI_DECODER_ERROR_") && constants[key] === errno);
    return name ? `ERR_${name.slice("BROTLI_DECODER".length)}` : "ERR_BROTLI_DECOMPRESSION_FAILED";
  };
  const brotliCodec = (encode, options) => {
    const handle = newBrotli(encode, options);
    return (bytes, flag, limit = Infinity) => {
      try {
        return natives.brotliProcess(handle, bytes, flag, limit);
      } catch (error) {
        if (error.message === "Decompression failed") error.code = decoderErrorCode(error.errno);
        throw error;
      }
    };
  };
  const asBuffer = (bytes) => Buffer.from(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const processWhole = (codec, flags, data, options) => {
    const max = options?.maxOutputLength ?? 2 ** 32;
    const result = asBuffer(codec(toBytes(data), options?.finishFlush ?? flags.finish, max));
    if (result.length > max) throw codeError(RangeError, "ERR_BUFFER_TOO_LARGE", `Cannot create a Buffer larger than ${max} bytes`);
    return result;
  };

  class Zlib extends Transform {
    constructor(codec, flags, options) {
      super({ ...options, readableObjectMode: false, writableObjectMode: false });
      this._codec = codec;
      this._finishFlush = options?.finishFlush ?? flags.finish;
      this._flushFlag = options?.flush ?? flags.none;
      this._fullFlush = flags.full;
      this.bytesWritten = 0;
    }
    _transform(chunk, encoding, callback) {
      const bytes = typeof chunk === "string" ? Buffer.from(chunk, encoding) : chunk;
      let out;
      try {
        out = this._codec(bytes, this._flushFlag);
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
        out = this._codec(new Uint8Array(0), this._finishFlush);
      } catch (error) {
        return callback(error);
      }
      if (out.length) this.push(asBuffer(out));
      callback();
    }
    flush(kind, callback) {
      if (typeof kind === "function") {
        callback = kind;
        kind = undefined;
      }
      const out = this._codec(new Uint8Array(0), kind ?? this._fullFlush);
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
  const families = [
    ...[["Deflate", MODE.DEFLATE], ["Inflate", MODE.INFLATE], ["Gzip", MODE.GZIP], ["Gunzip", MODE.GUNZIP], ["DeflateRaw", MODE.DEFLATERAW], ["InflateRaw", MODE.INFLATERAW], ["Unzip", MODE.UNZIP]].map(([name, mode]) => [name, name, (options) => zlibCodec(mode, options), ZLIB_FLAGS]),
    ["BrotliCompress", "brotliCompress", (options) => brotliCodec(true, options), BROTLI_FLAGS],
    ["BrotliDecompress", "brotliDecompress", (options) => brotliCodec(false, options), BROTLI_FLAGS],
  ];
  for (const [name, functionName, newCodec, flags] of families) {
    const Class = { [name]: class extends Zlib { constructor(options) { super(newCodec(options), flags, options); } } }[name];
    classes[name] = Class;
    zlib[name] = Class;
    const lower = functionName[0].toLowerCase() + functionName.slice(1);
    zlib[`create${name}`] = (options) => new Class(options);
    zlib[`${lower}Sync`] = (data, options) => processWhole(newCodec(options), flags, data, options);
    zlib[lower] = (data, options, callback) => {
      if (typeof options === "function") {
        callback = options;
        options = undefined;
      }
      if (typeof callback !== "function") throw codeError(TypeError, "ERR_INVALID_ARG_TYPE", `The "callback" argument must be of type function. Received ${typeof callback}`);
      let result;
      try {
        result = processWhole(newCodec(options), flags, data, options);
      } catch (error) {
        return setTimeout(() => callback(error), 0);
      }
      setTimeout(() => callback(null, result), 0);
    };
  }
  zlib.crc32 = (data, value = 0) => natives.crc32(toBytes(data), value);
  Object.assign(zlib, constants);
  return zlib;
});
