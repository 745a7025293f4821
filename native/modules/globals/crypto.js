// The crypto global (Crypto and SubtleCrypto): random values from the
// kernel, digests from libcrypto.
((natives, load) => {
  "use strict";
  const { randomFill, digest } = natives;
  const { usv, requireArguments, isObject, bufferSourceBytes, finishClass } = load("webidl");

  const MAX_RANDOM_BYTES = 65536;
  const digestNames = new Map([
    ["sha-1", "SHA-1"],
    ["sha-256", "SHA-256"],
    ["sha-384", "SHA-384"],
    ["sha-512", "SHA-512"],
  ]);
  const integerArrays = [Int8Array, Uint8Array, Uint8ClampedArray, Int16Array, Uint16Array, Int32Array, Uint32Array, BigInt64Array, BigUint64Array];

  // Instances come only from this script.
  const token = Symbol("crypto");

  class SubtleCrypto {
    constructor(key = undefined) {
      if (key !== token) throw new TypeError("Illegal constructor");
    }

    // The digest of data as an ArrayBuffer. The algorithm is a name or an
    // object with a name; the name's case does not matter.
    async digest(algorithm, data) {
      requireArguments(arguments.length, 2, "SubtleCrypto.digest");
      const name = usv(isObject(algorithm) ? algorithm.name : algorithm);
      const normalized = digestNames.get(name.toLowerCase());
      if (normalized === undefined) throw new DOMException("Unrecognized algorithm name", "NotSupportedError");
      const bytes = bufferSourceBytes(data);
      if (bytes === null) throw new TypeError("SubtleCrypto.digest: data must be an ArrayBuffer or an ArrayBufferView");
      return digest(normalized, bytes);
    }
  }

  const subtle = new SubtleCrypto(token);

  class Crypto {
    constructor(key = undefined) {
      if (key !== token) throw new TypeError("Illegal constructor");
    }

    get subtle() {
      if (!(this instanceof Crypto)) throw new TypeError("Illegal invocation");
      return subtle;
    }

    getRandomValues(array) {
      requireArguments(arguments.length, 1, "Crypto.getRandomValues");
      if (!integerArrays.some((type) => array instanceof type)) {
        throw new DOMException("The data argument must be an integer-type TypedArray", "TypeMismatchError");
      }
      if (array.byteLength > MAX_RANDOM_BYTES) {
        throw new DOMException(
          `The ArrayBufferView's byte length (${array.byteLength}) exceeds the number of bytes of entropy available via this API (${MAX_RANDOM_BYTES})`,
          "QuotaExceededError",
        );
      }
      randomFill(new Uint8Array(array.buffer, array.byteOffset, array.byteLength));
      return array;
    }

    // A version 4 UUID in its lower-case text form.
    randomUUID() {
      const bytes = new Uint8Array(16);
      randomFill(bytes);
      bytes[6] = (bytes[6] & 0x0f) | 0x40;
      bytes[8] = (bytes[8] & 0x3f) | 0x80;
      const hex = Array.from(bytes, (byte) => byte.toString(16).padStart(2, "0")).join("");
      return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
    }
  }

  return { crypto: new Crypto(token), Crypto: finishClass(Crypto), SubtleCrypto: finishClass(SubtleCrypto) };
});
