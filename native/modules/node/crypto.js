// node:crypto — hashes, HMAC, PBKDF2, scrypt and AES ciphers on libcrypto,
// random bytes, integers and UUIDs from the kernel, timingSafeEqual, and
// the web crypto object.
((natives, require) => {
  "use strict";
  const { Buffer } = require("buffer");
  const { Transform } = require("stream");
  const codeError = (Kind, code, message) => Object.assign(new Kind(message), { code });
  const toBytes = (data, encoding, name = "data") => {
    if (typeof data === "string") return Buffer.from(data, encoding ?? "utf8");
    if (ArrayBuffer.isView(data)) return new Uint8Array(data.buffer, data.byteOffset, data.byteLength);
    if (data instanceof ArrayBuffer) return new Uint8Array(data);
    throw codeError(TypeError, "ERR_INVALID_ARG_TYPE", `The "${name}" argument must be of type string or an instance of Buffer, TypedArray, or DataView. Received ${data === null ? "null" : typeof data}`);
  };
  const output = (bytes, encoding) => {
    const buffer = Buffer.from(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    return encoding && encoding !== "buffer" ? buffer.toString(encoding) : buffer;
  };
  const digestName = (algorithm) => String(algorithm).toLowerCase().replace(/^rsa-/, "");

  // What Hash and Hmac share: a digest context fed by update() or by writes,
  // whose digest is pushed when the stream ends.
  class DigestStream extends Transform {
    update(data, encoding) {
      if (this._finished) throw codeError(Error, "ERR_CRYPTO_HASH_FINALIZED", "Digest already called");
      natives.digestUpdate(this._context, toBytes(data, encoding));
      return this;
    }
    _transform(chunk, encoding, callback) {
      this.update(chunk, encoding);
      callback();
    }
    _flush(callback) {
      this.push(this.digest());
      callback();
    }
  }

  class Hash extends DigestStream {
    constructor(algorithm, options, context) {
      super(options);
      this._context = context ?? natives.hashNew(digestName(algorithm));
      if (this._context === undefined) throw codeError(Error, "ERR_OSSL_EVP_UNSUPPORTED", "Digest method not supported");
      this._finished = false;
    }
    digest(encoding) {
      if (this._finished) throw codeError(Error, "ERR_CRYPTO_HASH_FINALIZED", "Digest already called");
      this._finished = true;
      return output(natives.digestFinal(this._context), encoding);
    }
    copy(options) {
      if (this._finished) throw codeError(Error, "ERR_CRYPTO_HASH_FINALIZED", "Digest already called");
      return new Hash(null, options, natives.hashCopy(this._context));
    }
  }

  class Hmac extends DigestStream {
    constructor(algorithm, key, options) {
      super(options);
      const keyBytes = key?.export ? key.export() : toBytes(key, options?.encoding, "key");
      this._context = natives.hmacNew(digestName(algorithm), keyBytes);
      if (this._context === undefined) throw codeError(TypeError, "ERR_CRYPTO_INVALID_DIGEST", `Invalid digest: ${algorithm}`);
      this._finished = false;
    }
    digest(encoding) {
      if (this._finished) return output(new Uint8Array(0), encoding);
      this._finished = true;
      return output(natives.digestFinal(this._context), encoding);
    }
  }

  const cipherNames = {
    "aes-128-cbc": "AES-128-CBC", "aes-192-cbc": "AES-192-CBC", "aes-256-cbc": "AES-256-CBC",
    "aes-128-gcm": "id-aes128-GCM", "aes-192-gcm": "id-aes192-GCM", "aes-256-gcm": "id-aes256-GCM",
    "aes-128-ctr": "AES-128-CTR", "aes-192-ctr": "AES-192-CTR", "aes-256-ctr": "AES-256-CTR",
    "aes-128-ecb": "AES-128-ECB", "aes-192-ecb": "AES-192-ECB", "aes-256-ecb": "AES-256-ECB",
    "chacha20-poly1305": "ChaCha20-Poly1305",
  };
  class Cipheriv extends Transform {
    constructor(algorithm, key, iv, options, encrypt) {
      super(options);
      const name = String(algorithm).toLowerCase();
      const native = cipherNames[name];
      if (native === undefined) throw codeError(Error, "ERR_CRYPTO_UNKNOWN_CIPHER", "Unknown cipher");
      const keyBytes = key?.export ? key.export() : toBytes(key, undefined, "key");
      const ivBytes = iv === null ? new Uint8Array(0) : toBytes(iv, undefined, "iv");
      try {
        this._context = natives.cipherNew(name.includes("gcm") ? name : native, keyBytes, ivBytes, encrypt);
      } catch (error) {
        if (error instanceof RangeError) {
          if (error.message === "Invalid key length") throw codeError(RangeError, "ERR_CRYPTO_INVALID_KEYLEN", "Invalid key length");
          throw codeError(TypeError, "ERR_CRYPTO_INVALID_IV", "Invalid initialization vector");
        }
        throw error;
      }
      if (this._context === undefined) throw codeError(Error, "ERR_CRYPTO_UNKNOWN_CIPHER", "Unknown cipher");
      this._encrypt = encrypt;
      this._authTagLength = options?.authTagLength ?? 16;
      this._tag = undefined;
      this._finished = false;
    }
    // Text output goes through one decoder per cipher, so that the pieces of
    // update and final join into one text.
    _text(bytes, encoding, end) {
      if (!encoding || encoding === "buffer") return output(bytes);
      if (this._decoder === undefined || this._decoder.encoding !== encoding) this._decoder = new (require("string_decoder").StringDecoder)(encoding);
      const buffer = Buffer.from(bytes.buffer, bytes.byteOffset, bytes.byteLength);
      return end ? this._decoder.end(buffer) : this._decoder.write(buffer);
    }
    update(data, inputEncoding, outputEncoding) {
      const bytes = natives.cipherUpdate(this._context, toBytes(data, inputEncoding), false);
      return this._text(bytes, outputEncoding, false);
    }
    final(outputEncoding) {
      if (this._finished) throw codeError(Error, "ERR_CRYPTO_INVALID_STATE", "Invalid state for operation final");
      this._finished = true;
      const bytes = natives.cipherFinal(this._context);
      if (this._encrypt && this._authTagLength) {
        try {
          this._tag = natives.cipherTag(this._context, undefined);
        } catch {}
      }
      return this._text(bytes, outputEncoding, true);
    }
    setAutoPadding(on = true) {
      natives.cipherPadding(this._context, on);
      return this;
    }
    setAAD(data) {
      natives.cipherUpdate(this._context, toBytes(data), true);
      return this;
    }
    getAuthTag() {
      if (!this._encrypt || this._tag === undefined) throw codeError(Error, "ERR_CRYPTO_INVALID_STATE", "Invalid state for operation getAuthTag");
      return Buffer.from(this._tag.subarray(0, this._authTagLength));
    }
    setAuthTag(tag) {
      natives.cipherTag(this._context, toBytes(tag));
      return this;
    }
    _transform(chunk, encoding, callback) {
      this.push(this.update(chunk, encoding));
      callback();
    }
    _flush(callback) {
      try {
        this.push(this.final());
      } catch (error) {
        return callback(error);
      }
      callback();
    }
  }

  const randomFill = (view) => {
    for (let offset = 0; offset < view.byteLength; offset += 65536) {
      natives.randomFill(new Uint8Array(view.buffer, view.byteOffset + offset, Math.min(65536, view.byteLength - offset)));
    }
    return view;
  };
  const checkSize = (size) => {
    if (typeof size !== "number") throw codeError(TypeError, "ERR_INVALID_ARG_TYPE", `The "size" argument must be of type number. Received ${typeof size}`);
    if (!(size >= 0 && size <= 2 ** 31 - 1)) throw codeError(RangeError, "ERR_OUT_OF_RANGE", `The value of "size" is out of range. It must be >= 0 && <= 2147483647. Received ${size}`);
  };
  function randomBytes(size, callback) {
    checkSize(size);
    const buffer = randomFill(Buffer.alloc(size));
    if (typeof callback === "function") {
      setTimeout(() => callback(null, buffer), 0);
      return;
    }
    return buffer;
  }
  function randomInt(min, max, callback) {
    if (typeof max === "function" || max === undefined) {
      callback = max;
      max = min;
      min = 0;
    }
    if (!Number.isSafeInteger(min)) throw codeError(TypeError, "ERR_INVALID_ARG_TYPE", `The "min" argument must be a safe integer. Received ${typeof min}`);
    if (!Number.isSafeInteger(max)) throw codeError(TypeError, "ERR_INVALID_ARG_TYPE", `The "max" argument must be a safe integer. Received ${typeof max}`);
    if (max <= min) throw codeError(RangeError, "ERR_OUT_OF_RANGE", `The value of "max" is out of range. It must be greater than the value of "min" (${min}). Received ${max}`);
    const range = max - min;
    const limit = 2 ** 48 - (2 ** 48 % range);
    let value;
    do {
      const bytes = randomFill(new Uint8Array(6));
      value = bytes.reduce((acc, b) => acc * 256 + b, 0);
    } while (value >= limit);
    const result = min + (value % range);
    if (typeof callback === "function") {
      setTimeout(() => callback(null, result), 0);
      return;
    }
    return result;
  }
  function timingSafeEqual(a, b) {
    if (!ArrayBuffer.isView(a) && !(a instanceof ArrayBuffer)) throw codeError(TypeError, "ERR_INVALID_ARG_TYPE", `The "buf1" argument must be an instance of ArrayBuffer, Buffer, TypedArray, or DataView. Received ${typeof a}`);
    if (!ArrayBuffer.isView(b) && !(b instanceof ArrayBuffer)) throw codeError(TypeError, "ERR_INVALID_ARG_TYPE", `The "buf2" argument must be an instance of ArrayBuffer, Buffer, TypedArray, or DataView. Received ${typeof b}`);
    const x = toBytes(a);
    const y = toBytes(b);
    if (x.byteLength !== y.byteLength) throw codeError(RangeError, "ERR_CRYPTO_TIMING_SAFE_EQUAL_LENGTH", "Input buffers must have the same byte length");
    let diff = 0;
    for (let i = 0; i < x.length; i++) diff |= x[i] ^ y[i];
    return diff === 0;
  }
  function pbkdf2Sync(password, salt, iterations, keylen, digest) {
    const result = natives.pbkdf2(toBytes(password, undefined, "password"), toBytes(salt, undefined, "salt"), iterations, keylen, digestName(digest));
    if (result === undefined) throw codeError(TypeError, "ERR_CRYPTO_INVALID_DIGEST", `Invalid digest: ${digest}`);
    return output(result);
  }
  function pbkdf2(password, salt, iterations, keylen, digest, callback) {
    let result;
    try {
      result = pbkdf2Sync(password, salt, iterations, keylen, digest);
    } catch (error) {
      if (typeof callback !== "function") throw error;
      return setTimeout(() => callback(error), 0);
    }
    setTimeout(() => callback(null, result), 0);
  }
  function scryptSync(password, salt, keylen, options = {}) {
    const N = options.N ?? options.cost ?? 16384;
    const r = options.r ?? options.blockSize ?? 8;
    const p = options.p ?? options.parallelization ?? 1;
    const maxmem = options.maxmem ?? 32 * 1024 * 1024;
    return output(natives.scrypt(toBytes(password, undefined, "password"), toBytes(salt, undefined, "salt"), N, r, p, maxmem, keylen));
  }
  function scrypt(password, salt, keylen, options, callback) {
    if (typeof options === "function") {
      callback = options;
      options = {};
    }
    let result;
    try {
      result = scryptSync(password, salt, keylen, options);
    } catch (error) {
      return setTimeout(() => callback(error), 0);
    }
    setTimeout(() => callback(null, result), 0);
  }
  const hashes = ["md5", "sha1", "sha224", "sha256", "sha384", "sha512", "sha512-224", "sha512-256", "sha3-256", "sha3-384", "sha3-512", "ripemd160"];
  const webcrypto = globalThis.crypto;

  return {
    createHash: (algorithm, options) => new Hash(algorithm, options),
    createHmac: (algorithm, key, options) => new Hmac(algorithm, key, options),
    createCipheriv: (algorithm, key, iv, options) => new Cipheriv(algorithm, key, iv, options, true),
    createDecipheriv: (algorithm, key, iv, options) => new Cipheriv(algorithm, key, iv, options, false),
    hash: (algorithm, data, encoding = "hex") => new Hash(algorithm).update(data).digest(encoding),
    Hash,
    Hmac,
    randomBytes,
    pseudoRandomBytes: randomBytes,
    randomFillSync: (view, offset = 0, size) => {
      const bytes = view instanceof ArrayBuffer ? new Uint8Array(view) : new Uint8Array(view.buffer, view.byteOffset, view.byteLength);
      randomFill(bytes.subarray(offset, size === undefined ? undefined : offset + size));
      return view;
    },
    randomFill: (view, ...rest) => {
      const callback = rest.pop();
      const bytes = view instanceof ArrayBuffer ? new Uint8Array(view) : new Uint8Array(view.buffer, view.byteOffset, view.byteLength);
      const [offset = 0, size] = rest;
      randomFill(bytes.subarray(offset, size === undefined ? undefined : offset + size));
      setTimeout(() => callback(null, view), 0);
    },
    randomInt,
    randomUUID: () => webcrypto.randomUUID(),
    getRandomValues: (view) => randomFill(view),
    timingSafeEqual,
    pbkdf2,
    pbkdf2Sync,
    scrypt,
    scryptSync,
    getHashes: () => hashes.slice(),
    getCiphers: () => Object.keys(cipherNames),
    getCurves: () => [],
    webcrypto,
    subtle: webcrypto.subtle,
    constants: {},
  };
});
