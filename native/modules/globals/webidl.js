// Conversions and class finishing that the web globals' scripts share, after
// the WebIDL rules the standards use.
(() => {
  "use strict";

  // USVString: lone surrogates become U+FFFD.
  const usv = (value) => String(value).toWellFormed();

  // ByteString: every code unit must fit a byte.
  const byteString = (value) => {
    const text = String(value);
    for (let i = 0; i < text.length; i++) {
      if (text.charCodeAt(i) > 0xff) throw new TypeError(`Cannot convert to ByteString: code unit ${i} is larger than 255`);
    }
    return text;
  };

  const requireArguments = (given, needed, what) => {
    if (given < needed) {
      const noun = needed === 1 ? "argument" : "arguments";
      throw new TypeError(`${what}: ${needed} ${noun} required, but only ${given} present`);
    }
  };

  const isObject = (value) => value !== null && (typeof value === "object" || typeof value === "function");

  // A Uint8Array over the bytes of a BufferSource (ArrayBuffer, SharedArrayBuffer,
  // a typed array or a DataView), sharing them; null for anything else.
  const bufferSourceBytes = (value) => {
    if (ArrayBuffer.isView(value)) return new Uint8Array(value.buffer, value.byteOffset, value.byteLength);
    if (value instanceof ArrayBuffer || value instanceof SharedArrayBuffer) return new Uint8Array(value);
    return null;
  };

  // WebIDL's shape of a finished interface: members enumerable, a
  // Symbol.toStringTag data property with the interface name.
  const finishClass = (klass, name = klass.name) => {
    for (const key of Object.getOwnPropertyNames(klass.prototype)) {
      if (key !== "constructor") Object.defineProperty(klass.prototype, key, { enumerable: true });
    }
    Object.defineProperty(klass.prototype, Symbol.toStringTag, { value: name, configurable: true });
    return klass;
  };

  return { usv, byteString, requireArguments, isObject, bufferSourceBytes, finishClass };
});
