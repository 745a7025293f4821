// node:buffer — Buffer, a Uint8Array with Node's encodings, number reads and
// writes, comparison and search; the codecs are native.
((natives) => {
  "use strict";
  const ENCODINGS = { utf8: 0, "utf-8": 0, utf16le: 1, "utf-16le": 1, ucs2: 1, "ucs-2": 1, latin1: 2, binary: 2, ascii: 3, base64: 4, base64url: 5, hex: 6 };
  const kMaxLength = 2 ** 32;
  const kStringMaxLength = 2 ** 29 - 24;
  let poolSize = 8192;

  const codeError = (Kind, code, message) => {
    const error = new Kind(message);
    error.code = code;
    Object.defineProperty(error, "name", { value: `${Kind.name}`, enumerable: false, configurable: true, writable: true });
    const stack = error.stack;
    error.stack = stack;
    return error;
  };
  const received = (value) => {
    if (value === null || value === undefined) return ` Received ${value}`;
    if (typeof value === "function") return ` Received function ${value.name}`;
    if (typeof value === "object") {
      if (value.constructor?.name) return ` Received an instance of ${value.constructor.name}`;
      return ` Received ${String(value)}`;
    }
    let shown = typeof value === "string" ? `'${value.length > 25 ? value.slice(0, 25) + "..." : value}'` : String(value);
    if (typeof value === "bigint") shown += "n";
    return ` Received type ${typeof value} (${shown})`;
  };
  const invalidArgType = (name, expected, value) => codeError(TypeError, "ERR_INVALID_ARG_TYPE", `The ${name.includes(" ") ? name : `"${name}" argument`} must be ${expected}.${received(value)}`);
  const outOfRange = (name, range, value) => codeError(RangeError, "ERR_OUT_OF_RANGE", `The value of "${name}" is out of range. It must be ${range}. Received ${receivedNumber(value)}`);
  // Node separates the thousands of a received number only past 2 ** 32.
  const receivedNumber = (value) => {
    if (typeof value === "bigint") return value > 2n ** 32n || value < -(2n ** 32n) ? formatNumber(value) : `${value}n`;
    if (Number.isInteger(value) && Math.abs(value) > 2 ** 32) return formatNumber(value);
    return String(value);
  };
  const formatNumber = (value) => {
    const suffix = typeof value === "bigint" ? "n" : "";
    if (typeof value === "number" && (!Number.isInteger(value) || Math.abs(value) < 1000)) return String(value);
    let text = String(value < 0 ? -value : value);
    let out = "";
    while (text.length > 3) {
      out = "_" + text.slice(-3) + out;
      text = text.slice(0, -3);
    }
    return (value < 0 ? "-" : "") + text + out + suffix;
  };

  const encodingOf = (encoding) => {
    if (encoding === undefined || encoding === null || encoding === "utf8") return 0;
    const number = ENCODINGS[encoding] ?? ENCODINGS[String(encoding).toLowerCase()];
    if (number === undefined) throw codeError(TypeError, "ERR_UNKNOWN_ENCODING", `Unknown encoding: ${encoding}`);
    return number;
  };

  // Buffers are FastBuffers: Buffer itself may be called with or without new,
  // as old packages do, and hands its arguments to Buffer.from or alloc.
  class FastBuffer extends Uint8Array {
    constructor(arg, byteOffset, length) {
      super(arg, byteOffset, length);
    }

    static from(value, encodingOrOffset, length) {
      if (typeof value === "string") return fromString(value, encodingOrOffset);
      if (typeof value === "object" && value !== null) {
        if (value instanceof ArrayBuffer || value instanceof SharedArrayBuffer) {
          const offset = encodingOrOffset === undefined ? 0 : Number(encodingOrOffset) || 0;
          const max = value.byteLength - offset;
          if (max < 0) throw codeError(RangeError, "ERR_BUFFER_OUT_OF_BOUNDS", '"offset" is outside of buffer bounds');
          const size = length === undefined ? max : Number(length) || 0;
          if (size > max) throw codeError(RangeError, "ERR_BUFFER_OUT_OF_BOUNDS", '"length" is outside of buffer bounds');
          return new FastBuffer(value, offset, size);
        }
        const primitive = value.valueOf?.();
        if (primitive !== undefined && primitive !== null && primitive !== value) return Buffer.from(primitive, encodingOrOffset, length);
        if (ArrayBuffer.isView(value)) {
          if (value instanceof Uint8Array) return copyBytes(value);
          const copy = new FastBuffer(value.length);
          for (let i = 0; i < value.length; i++) copy[i] = value[i];
          return copy;
        }
        if (value.type === "Buffer" && Array.isArray(value.data)) return fromArrayLike(value.data);
        if (typeof value.length === "number") return fromArrayLike(value);
        if (typeof value[Symbol.toPrimitive] === "function") {
          const prim = value[Symbol.toPrimitive]("string");
          if (typeof prim === "string") return fromString(prim, encodingOrOffset);
        }
      }
      throw invalidArgType("first argument", "of type string or an instance of Buffer, ArrayBuffer, or Array or an Array-like Object", value);
    }
    static of(...items) {
      return fromArrayLike(items);
    }
    static alloc(size, fill, encoding) {
      checkSize(size);
      const buffer = new FastBuffer(size);
      if (fill !== undefined && fill !== 0 && size > 0) buffer.fill(fill, encoding);
      return buffer;
    }
    static allocUnsafe(size) {
      checkSize(size);
      return new FastBuffer(size);
    }
    static allocUnsafeSlow(size) {
      checkSize(size);
      return new FastBuffer(size);
    }
    static isBuffer(value) {
      return value instanceof FastBuffer;
    }
    static isEncoding(encoding) {
      return typeof encoding === "string" && encoding.length > 0 && (ENCODINGS[encoding] ?? ENCODINGS[encoding.toLowerCase()]) !== undefined;
    }
    static byteLength(value, encoding) {
      if (typeof value !== "string") {
        if (ArrayBuffer.isView(value) || value instanceof ArrayBuffer || value instanceof SharedArrayBuffer) return value.byteLength;
        throw invalidArgType("string", "of type string or an instance of Buffer or ArrayBuffer", value);
      }
      const number = ENCODINGS[encoding] ?? ENCODINGS[String(encoding).toLowerCase()] ?? 0;
      if (number === 0) {
        let ascii = true;
        for (let i = 0; i < value.length; i++) {
          if (value.charCodeAt(i) > 127) {
            ascii = false;
            break;
          }
        }
        if (ascii) return value.length;
      }
      if (number === 1) return value.length * 2;
      if (number === 2 || number === 3) return value.length;
      return natives.byteLength(value, number);
    }
    static compare(a, b) {
      if (!(a instanceof Uint8Array)) throw invalidArgType("buf1", "an instance of Buffer or Uint8Array", a);
      if (!(b instanceof Uint8Array)) throw invalidArgType("buf2", "an instance of Buffer or Uint8Array", b);
      return natives.compare(a, b);
    }
    static concat(list, totalLength) {
      if (!Array.isArray(list)) throw invalidArgType("list", "an instance of Array", list);
      if (list.length === 0) return new FastBuffer(0);
      if (totalLength === undefined) {
        totalLength = 0;
        for (let i = 0; i < list.length; i++) {
          if (!(list[i] instanceof Uint8Array)) throw invalidArgType(`list[${i}]`, "an instance of Buffer or Uint8Array", list[i]);
          totalLength += list[i].length;
        }
      }
      const result = new FastBuffer(totalLength);
      let position = 0;
      for (let i = 0; i < list.length; i++) {
        const item = list[i];
        if (!(item instanceof Uint8Array)) throw invalidArgType(`list[${i}]`, "an instance of Buffer or Uint8Array", item);
        if (position + item.length > totalLength) {
          result.set(item.subarray(0, totalLength - position), position);
          position = totalLength;
          break;
        }
        result.set(item, position);
        position += item.length;
      }
      if (position < totalLength) result.fill(0, position);
      return result;
    }
    static get poolSize() {
      return poolSize;
    }
    static set poolSize(value) {
      poolSize = value;
    }

    get parent() {
      return this.buffer;
    }
    get offset() {
      return this.byteOffset;
    }

    toString(encoding, start, end) {
      if (arguments.length === 0) return natives.decode(this, 0, this.length, 0);
      const length = this.length;
      start = start === undefined || start <= 0 ? 0 : Math.min(Math.trunc(start) || 0, length);
      end = end === undefined || end > length ? length : Math.trunc(end) || 0;
      if (end <= start) return "";
      return natives.decode(this, start, end, encodingOf(encoding));
    }
    toLocaleString(encoding, start, end) {
      return this.toString(encoding, start, end);
    }
    toJSON() {
      return { type: "Buffer", data: Array.from(this) };
    }
    equals(other) {
      if (!(other instanceof Uint8Array)) throw invalidArgType("otherBuffer", "an instance of Buffer or Uint8Array", other);
      return this === other || (this.length === other.length && natives.compare(this, other) === 0);
    }
    compare(target, targetStart = 0, targetEnd = target?.length, sourceStart = 0, sourceEnd = this.length) {
      if (!(target instanceof Uint8Array)) throw invalidArgType("target", "an instance of Buffer or Uint8Array", target);
      checkRange("targetStart", targetStart, 0, target.length);
      checkRange("targetEnd", targetEnd, 0, target.length);
      checkRange("sourceStart", sourceStart, 0, this.length);
      checkRange("sourceEnd", sourceEnd, 0, this.length);
      if (sourceStart >= sourceEnd) return targetStart >= targetEnd ? 0 : -1;
      if (targetStart >= targetEnd) return 1;
      return natives.compare(this.subarray(sourceStart, sourceEnd), target.subarray(targetStart, targetEnd));
    }
    copy(target, targetStart = 0, sourceStart = 0, sourceEnd = this.length) {
      if (!(target instanceof Uint8Array)) throw invalidArgType("target", "an instance of Buffer or Uint8Array", target);
      targetStart = toInteger(targetStart);
      if (targetStart < 0) throw outOfRange("targetStart", ">= 0", targetStart);
      sourceStart = toInteger(sourceStart);
      if (sourceStart < 0 || sourceStart > this.length) throw outOfRange("sourceStart", `>= 0 && <= ${this.length}`, sourceStart);
      sourceEnd = Math.min(toInteger(sourceEnd), this.length);
      if (sourceEnd < 0) throw outOfRange("sourceEnd", ">= 0", sourceEnd);
      if (targetStart >= target.length || sourceStart >= sourceEnd) return 0;
      const count = Math.min(sourceEnd - sourceStart, target.length - targetStart);
      target.set(this.subarray(sourceStart, sourceStart + count), targetStart);
      return count;
    }
    slice(start, end) {
      return this.subarray(start, end);
    }
    subarray(start, end) {
      const length = this.length;
      start = adjustOffset(start, length);
      end = end === undefined ? length : adjustOffset(end, length);
      return new FastBuffer(this.buffer, this.byteOffset + start, Math.max(end - start, 0));
    }
    fill(value, offset, end, encoding) {
      if (typeof offset === "string") {
        encoding = offset;
        offset = 0;
        end = this.length;
      } else if (typeof end === "string") {
        encoding = end;
        end = this.length;
      }
      offset = offset === undefined ? 0 : offset;
      end = end === undefined ? this.length : end;
      if (typeof offset !== "number") throw invalidArgType("offset", "of type number", offset);
      if (offset < 0 || offset > this.length || !Number.isInteger(offset)) throw outOfRange("offset", `>= 0 && <= ${this.length}`, offset);
      if (typeof end !== "number") throw invalidArgType("end", "of type number", end);
      if (end < 0 || end > this.length || !Number.isInteger(end)) throw outOfRange("end", `>= 0 && <= ${this.length}`, end);
      if (end <= offset) return this;
      if (typeof value === "number") {
        Uint8Array.prototype.fill.call(this, value & 255, offset, end);
        return this;
      }
      if (typeof value === "boolean") {
        Uint8Array.prototype.fill.call(this, Number(value), offset, end);
        return this;
      }
      let pattern;
      if (typeof value === "string") {
        const number = encodingOf(encoding);
        if (value.length === 0) {
          Uint8Array.prototype.fill.call(this, 0, offset, end);
          return this;
        }
        pattern = natives.encode(value, number);
        if (pattern.length === 0) throw codeError(TypeError, "ERR_INVALID_ARG_VALUE", `The argument 'value' is invalid. Received '${value}'`);
      } else if (value instanceof Uint8Array) {
        pattern = value;
      } else {
        Uint8Array.prototype.fill.call(this, Number(value) & 255, offset, end);
        return this;
      }
      natives.fill(this, pattern, offset, end);
      return this;
    }
    write(string, offset, length, encoding) {
      if (typeof string !== "string") throw invalidArgType("argument", "of type string", string);
      if (offset === undefined) {
        encoding = "utf8";
        offset = 0;
        length = this.length;
      } else if (length === undefined && typeof offset === "string") {
        encoding = offset;
        offset = 0;
        length = this.length;
      } else {
        checkOffset("offset", offset, this.length);
        if (typeof length === "string") {
          encoding = length;
          length = this.length - offset;
        } else if (length === undefined) {
          length = this.length - offset;
        } else {
          checkOffset("length", length, this.length);
        }
      }
      return natives.writeString(this, string, offset, Math.min(length, this.length - offset), encodingOf(encoding));
    }
    indexOf(value, byteOffset, encoding) {
      return search(this, value, byteOffset, encoding, false);
    }
    lastIndexOf(value, byteOffset, encoding) {
      return search(this, value, byteOffset, encoding, true);
    }
    includes(value, byteOffset, encoding) {
      return this.indexOf(value, byteOffset, encoding) !== -1;
    }
    swap16() {
      return swap(this, 2);
    }
    swap32() {
      return swap(this, 4);
    }
    swap64() {
      return swap(this, 8);
    }
    inspect() {
      let shown = "";
      const max = 50;
      for (let i = 0; i < Math.min(max, this.length); i++) shown += (i ? " " : "") + (this[i] < 16 ? "0" : "") + this[i].toString(16);
      if (this.length > max) shown += ` ... ${this.length - max} more byte${this.length - max > 1 ? "s" : ""}`;
      return `<Buffer ${shown}>`;
    }
  }

  function Buffer(arg, encodingOrOffset, length) {
    if (typeof arg === "number") {
      if (typeof encodingOrOffset === "string") throw invalidArgType("string", "of type string", arg);
      return Buffer.alloc(arg);
    }
    return Buffer.from(arg, encodingOrOffset, length);
  }
  for (const key of Reflect.ownKeys(FastBuffer)) {
    if (key !== "length" && key !== "name" && key !== "prototype") Object.defineProperty(Buffer, key, { ...Object.getOwnPropertyDescriptor(FastBuffer, key), enumerable: true });
  }
  Object.setPrototypeOf(Buffer, Uint8Array);
  Buffer.prototype = FastBuffer.prototype;
  Object.defineProperty(FastBuffer.prototype, "constructor", { value: Buffer, writable: true, configurable: true });
  Buffer.prototype[Symbol.for("nodejs.util.inspect.custom")] = Buffer.prototype.inspect;

  const toInteger = (value) => {
    const number = Math.trunc(Number(value));
    return Number.isNaN(number) ? 0 : number;
  };
  const adjustOffset = (offset, length) => {
    offset = Math.trunc(offset);
    if (offset === 0 || Number.isNaN(offset)) return 0;
    if (offset < 0) return Math.max(offset + length, 0);
    return Math.min(offset, length);
  };
  const checkSize = (size) => {
    if (typeof size !== "number") throw invalidArgType("size", "of type number", size);
    if (!(size >= 0 && size <= kMaxLength)) throw outOfRange("size", `>= 0 && <= ${kMaxLength}`, size);
  };
  const checkRange = (name, value, min, max) => {
    if (typeof value !== "number") throw invalidArgType(name, "of type number", value);
    if (value < min || value > max || !Number.isInteger(value)) throw outOfRange(name, `>= ${min} && <= ${max}`, value);
  };
  const checkOffset = (name, value, max) => {
    if (typeof value !== "number") throw invalidArgType(name, "of type number", value);
    if (!Number.isInteger(value)) throw outOfRange(name, "an integer", value);
    if (value < 0 || value > max) throw outOfRange(name, `>= 0 && <= ${max}`, value);
  };
  const fromString = (string, encoding) => {
    const number = encoding === undefined ? 0 : encodingOf(encoding);
    const bytes = natives.encode(string, number);
    return new FastBuffer(bytes.buffer, 0, bytes.length);
  };
  const copyBytes = (view) => {
    const copy = new FastBuffer(view.length);
    copy.set(view);
    return copy;
  };
  const fromArrayLike = (items) => {
    const buffer = new FastBuffer(items.length);
    for (let i = 0; i < items.length; i++) buffer[i] = items[i];
    return buffer;
  };
  const search = (buffer, value, byteOffset, encoding, last) => {
    if (typeof byteOffset === "string") {
      encoding = byteOffset;
      byteOffset = undefined;
    }
    let offset = byteOffset === undefined || byteOffset === null ? (last ? buffer.length : 0) : Number(byteOffset);
    if (Number.isNaN(offset)) offset = last ? buffer.length : 0;
    offset = Math.trunc(offset);
    if (offset < 0) offset += buffer.length;
    if (typeof value === "number") {
      value &= 255;
      if (last) {
        for (let i = Math.min(offset, buffer.length - 1); i >= 0; i--) if (buffer[i] === value) return i;
        return -1;
      }
      return Uint8Array.prototype.indexOf.call(buffer, value, Math.max(offset, 0));
    }
    let needle;
    if (typeof value === "string") needle = natives.encode(value, encodingOf(encoding));
    else if (value instanceof Uint8Array) needle = value;
    else throw invalidArgType("value", "one of type number or string or an instance of Buffer or Uint8Array", value);
    if (needle.length === 0) return last ? Math.min(Math.max(offset, 0), buffer.length) : offset > buffer.length ? buffer.length : Math.max(offset, 0);
    if (last && offset < 0) return -1;
    return natives.indexOf(buffer, needle, last ? Math.min(offset, buffer.length) : offset, last);
  };
  const swap = (buffer, size) => {
    if (buffer.length % size !== 0) throw codeError(RangeError, "ERR_INVALID_BUFFER_SIZE", `Buffer size must be a multiple of ${size * 8}-bits`);
    for (let i = 0; i < buffer.length; i += size) {
      for (let a = i, b = i + size - 1; a < b; a++, b--) {
        const t = buffer[a];
        buffer[a] = buffer[b];
        buffer[b] = t;
      }
    }
    return buffer;
  };

  // Number reads and writes through a DataView of each buffer's bytes.
  const views = new WeakMap();
  const viewOf = (buffer) => {
    let view = views.get(buffer);
    if (view === undefined) {
      view = new DataView(buffer.buffer, buffer.byteOffset, buffer.byteLength);
      views.set(buffer, view);
    }
    return view;
  };
  const checkReadOffset = (buffer, offset, size) => {
    if (offset === undefined) offset = 0;
    if (typeof offset !== "number") throw invalidArgType("offset", "of type number", offset);
    if (!Number.isInteger(offset)) throw outOfRange("offset", "an integer", offset);
    if (offset < 0 || offset + size > buffer.length) {
      if (buffer.length - size < 0) throw codeError(RangeError, "ERR_BUFFER_OUT_OF_BOUNDS", "Attempt to access memory outside buffer bounds");
      throw outOfRange("offset", `>= 0 and <= ${buffer.length - size}`, offset);
    }
    return offset;
  };
  const numberKinds = [
    ["Int8", 1, "getInt8", "setInt8", -(2 ** 7), 2 ** 7 - 1],
    ["UInt8", 1, "getUint8", "setUint8", 0, 2 ** 8 - 1],
    ["Int16", 2, "getInt16", "setInt16", -(2 ** 15), 2 ** 15 - 1],
    ["UInt16", 2, "getUint16", "setUint16", 0, 2 ** 16 - 1],
    ["Int32", 4, "getInt32", "setInt32", -(2 ** 31), 2 ** 31 - 1],
    ["UInt32", 4, "getUint32", "setUint32", 0, 2 ** 32 - 1],
    ["Float", 4, "getFloat32", "setFloat32"],
    ["Double", 8, "getFloat64", "setFloat64"],
    ["BigInt64", 8, "getBigInt64", "setBigInt64", -(2n ** 63n), 2n ** 63n - 1n],
    ["BigUInt64", 8, "getBigUint64", "setBigUint64", 0n, 2n ** 64n - 1n],
  ];
  const rangeText = (min, max, size) => {
    if (typeof min === "bigint") {
      const bits = size * 8;
      return min === 0n ? `>= 0n and < 2n ** ${bits}n` : `>= -(2n ** ${bits - 1}n) and < 2n ** ${bits - 1}n`;
    }
    if (size > 4 || (size === 4 && min !== 0)) return min === 0 ? `>= 0 and <= ${max}` : `>= -(2 ** ${size * 8 - 1}) and < 2 ** ${size * 8 - 1}`;
    return `>= ${min} and <= ${max}`;
  };
  for (const [name, size, get, set, min, max] of numberKinds) {
    const endians = size === 1 ? [""] : ["LE", "BE"];
    for (const endian of endians) {
      const little = endian === "LE";
      Buffer.prototype[`read${name}${endian}`] = function (offset) {
        offset = checkReadOffset(this, offset, size);
        return viewOf(this)[get](offset, little);
      };
      Buffer.prototype[`write${name}${endian}`] = function (value, offset) {
        offset = checkReadOffset(this, offset, size);
        if (min !== undefined) {
          if (typeof min === "bigint" && typeof value !== "bigint") throw new TypeError("Cannot mix BigInt and other types, use explicit conversions");
          if (value < min || value > max) throw outOfRange("value", rangeText(min, max, size), value);
          viewOf(this)[set](offset, typeof min === "bigint" ? value : Number(value), little);
        } else {
          viewOf(this)[set](offset, Number(value), little);
        }
        return offset + size;
      };
      if (name.startsWith("UInt") || name.startsWith("BigUInt")) {
        const alias = name.replace("UInt", "Uint");
        Buffer.prototype[`read${alias}${endian}`] = Buffer.prototype[`read${name}${endian}`];
        Buffer.prototype[`write${alias}${endian}`] = Buffer.prototype[`write${name}${endian}`];
      }
    }
  }
  // Integers of 1 to 6 bytes.
  const checkByteLength = (byteLength) => {
    if (typeof byteLength !== "number") throw invalidArgType("byteLength", "of type number", byteLength);
    if (!Number.isInteger(byteLength) || byteLength < 1 || byteLength > 6) throw outOfRange("byteLength", ">= 1 and <= 6", byteLength);
  };
  const variableInt = (signed, little) => ({
    read(offset, byteLength) {
      checkByteLength(byteLength);
      offset = checkReadOffset(this, offset, byteLength);
      let value = 0;
      for (let i = 0; i < byteLength; i++) {
        const byte = this[little ? offset + i : offset + byteLength - 1 - i];
        value += byte * 2 ** (8 * i);
      }
      if (signed && value >= 2 ** (8 * byteLength - 1)) value -= 2 ** (8 * byteLength);
      return value;
    },
    write(value, offset, byteLength) {
      checkByteLength(byteLength);
      offset = checkReadOffset(this, offset, byteLength);
      const bits = 8 * byteLength;
      const min = signed ? -(2 ** (bits - 1)) : 0;
      const max = signed ? 2 ** (bits - 1) - 1 : 2 ** bits - 1;
      if (value < min || value > max) {
        const range = signed ? (byteLength > 4 ? `>= -(2 ** ${bits - 1}) and < 2 ** ${bits - 1}` : `>= ${min} and <= ${max}`) : byteLength > 4 ? `>= 0 and < 2 ** ${bits}` : `>= 0 and <= ${max}`;
        throw outOfRange("value", range, value);
      }
      let rest = value < 0 ? value + 2 ** bits : value;
      for (let i = 0; i < byteLength; i++) {
        this[little ? offset + i : offset + byteLength - 1 - i] = rest % 256;
        rest = Math.floor(rest / 256);
      }
      return offset + byteLength;
    },
  });
  for (const [signed, name] of [[false, "UInt"], [true, "Int"]]) {
    for (const little of [true, false]) {
      const methods = variableInt(signed, little);
      const suffix = little ? "LE" : "BE";
      Buffer.prototype[`read${name}${suffix}`] = methods.read;
      Buffer.prototype[`write${name}${suffix}`] = methods.write;
      if (!signed) {
        Buffer.prototype[`readUint${suffix}`] = methods.read;
        Buffer.prototype[`writeUint${suffix}`] = methods.write;
      }
    }
  }
  for (const encoding of ["utf8", "ucs2", "utf16le", "latin1", "ascii", "base64", "base64url", "hex"]) {
    Buffer.prototype[`${encoding}Slice`] = function (start = 0, end = this.length) {
      return natives.decode(this, start, end, encodingOf(encoding));
    };
    Buffer.prototype[`${encoding}Write`] = function (string, offset = 0, length = this.length - offset) {
      return natives.writeString(this, string, offset, length, encodingOf(encoding));
    };
  }

  const SlowBuffer = function (size) {
    return Buffer.allocUnsafeSlow(size);
  };
  const atob = globalThis.atob ?? ((text) => Buffer.from(String(text), "base64").toString("latin1"));
  const btoa = globalThis.btoa ?? ((text) => Buffer.from(String(text), "latin1").toString("base64"));

  const isUtf8 = (input) => {
    const bytes = input instanceof ArrayBuffer ? new Uint8Array(input) : input;
    try {
      new TextDecoder("utf-8", { fatal: true }).decode(bytes);
      return true;
    } catch {
      return false;
    }
  };
  const isAscii = (input) => {
    const bytes = input instanceof ArrayBuffer ? new Uint8Array(input) : input;
    for (let i = 0; i < bytes.length; i++) if (bytes[i] > 127) return false;
    return true;
  };
  const transcode = (source, from, to) => Buffer.from(Buffer.from(source).toString(from), to);

  return {
    Buffer,
    SlowBuffer,
    FastBuffer,
    Blob: globalThis.Blob,
    File: globalThis.File,
    atob,
    btoa,
    isUtf8,
    isAscii,
    transcode,
    kMaxLength,
    kStringMaxLength,
    INSPECT_MAX_BYTES: 50,
    constants: { MAX_LENGTH: kMaxLength, MAX_STRING_LENGTH: kStringMaxLength },
  };
});
