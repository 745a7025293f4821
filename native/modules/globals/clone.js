// The structuredClone global: HTML's structured clone of the types a script
// can make (primitives, wrappers, Date, RegExp, ArrayBuffer and its views,
// Map, Set, Error types, arrays and plain objects), keeping shared and cyclic
// references; ArrayBuffers in the transfer list move to the clone.
((natives, load) => {
  "use strict";
  const { requireArguments, isObject } = load("webidl");

  const errorTypes = new Map(
    [Error, EvalError, RangeError, ReferenceError, SyntaxError, TypeError, URIError].map((type) => [type.name, type]),
  );
  // Typed array constructors by their Symbol.toStringTag.
  const viewTypes = new Map(
    [Int8Array, Uint8Array, Uint8ClampedArray, Int16Array, Uint16Array, Int32Array, Uint32Array,
     Float32Array, Float64Array, BigInt64Array, BigUint64Array]
      .concat(typeof Float16Array === "function" ? [Float16Array] : [])
      .map((type) => [type.name, type]),
  );

  const cloneError = (what) => new DOMException(`${what} could not be cloned.`, "DataCloneError");

  // Brand checks that a script cannot fool with prototypes or Symbol.toStringTag.
  const brand = (method) => (value) => {
    try {
      method.call(value);
      return true;
    } catch {
      return false;
    }
  };
  const isDate = brand(Date.prototype.getTime);
  const isMap = brand(Object.getOwnPropertyDescriptor(Map.prototype, "size").get);
  const isSet = brand(Object.getOwnPropertyDescriptor(Set.prototype, "size").get);
  const isArrayBuffer = brand(Object.getOwnPropertyDescriptor(ArrayBuffer.prototype, "byteLength").get);
  const isSharedArrayBuffer = brand(Object.getOwnPropertyDescriptor(SharedArrayBuffer.prototype, "byteLength").get);
  const isRegExp = brand(Object.getOwnPropertyDescriptor(RegExp.prototype, "source").get);
  const isBoolean = brand(Boolean.prototype.valueOf);
  const isNumber = brand(Number.prototype.valueOf);
  const isBigInt = brand(BigInt.prototype.valueOf);
  const isString = brand(String.prototype.valueOf);
  const isSymbol = brand(Symbol.prototype.valueOf);
  const typedArrayTag = Object.getOwnPropertyDescriptor(Object.getPrototypeOf(Uint8Array.prototype), Symbol.toStringTag).get;
  const isDataView = brand(Object.getOwnPropertyDescriptor(DataView.prototype, "byteLength").get);
  // Objects with internal state that the algorithm does not carry over.
  const isUncloneable = (value) =>
    value instanceof Promise || value instanceof WeakMap || value instanceof WeakSet ||
    value instanceof WeakRef || value instanceof FinalizationRegistry || isSymbol(value);

  // A copy of a buffer's bytes; a resizable buffer stays resizable to the same maximum.
  const copyBuffer = (buffer) => {
    if (!buffer.resizable) return buffer.slice(0);
    const copy = new ArrayBuffer(buffer.byteLength, { maxByteLength: buffer.maxByteLength });
    new Uint8Array(copy).set(new Uint8Array(buffer));
    return copy;
  };

  function structuredClone(value, options = undefined) {
    requireArguments(arguments.length, 1, "structuredClone");
    const transfer = options?.transfer === undefined ? [] : [...options.transfer];
    const memory = new Map();
    for (const buffer of transfer) {
      if (!isArrayBuffer(buffer)) throw cloneError("Value in the transfer list");
      if (memory.has(buffer)) throw new DOMException("ArrayBuffer occurs more than once in the transfer list", "DataCloneError");
      if (buffer.detached) throw new DOMException("An ArrayBuffer is detached and could not be cloned.", "DataCloneError");
      memory.set(buffer, copyBuffer(buffer));
    }
    const result = clone(value, memory);
    for (const buffer of transfer) buffer.transfer();
    return result;
  }

  // Own enumerable string-keyed properties, read with [[Get]] as the algorithm does.
  const copyProperties = (source, target, memory) => {
    for (const key of Object.keys(source)) target[key] = clone(source[key], memory);
  };

  function clone(value, memory) {
    if (typeof value === "symbol") throw cloneError("Symbol()");
    if (typeof value === "function") throw cloneError(`function ${value.name || ""}`.trim());
    if (!isObject(value)) return value;
    if (memory.has(value)) return memory.get(value);

    let copy;
    if (isBoolean(value)) copy = Object(Boolean.prototype.valueOf.call(value));
    else if (isNumber(value)) copy = Object(Number.prototype.valueOf.call(value));
    else if (isBigInt(value)) copy = Object(BigInt.prototype.valueOf.call(value));
    else if (isString(value)) copy = Object(String.prototype.valueOf.call(value));
    else if (isDate(value)) copy = new Date(Date.prototype.getTime.call(value));
    else if (isRegExp(value)) copy = new RegExp(value.source, value.flags);
    else if (isArrayBuffer(value)) {
      if (value.detached) throw new DOMException("An ArrayBuffer is detached and could not be cloned.", "DataCloneError");
      copy = copyBuffer(value);
    } else if (isSharedArrayBuffer(value)) copy = value;
    else if (typedArrayTag.call(value) !== undefined) {
      const type = viewTypes.get(typedArrayTag.call(value));
      copy = new type(clone(value.buffer, memory), value.byteOffset, value.length);
    } else if (isDataView(value)) {
      copy = new DataView(clone(value.buffer, memory), value.byteOffset, value.byteLength);
    } else if (isMap(value)) {
      copy = new Map();
      memory.set(value, copy);
      const entries = [...Map.prototype.entries.call(value)];
      for (const [key, item] of entries) copy.set(clone(key, memory), clone(item, memory));
      return copy;
    } else if (isSet(value)) {
      copy = new Set();
      memory.set(value, copy);
      const items = [...Set.prototype.values.call(value)];
      for (const item of items) copy.add(clone(item, memory));
      return copy;
    } else if (Error.isError(value)) {
      copy = cloneErrorValue(value, memory);
      return copy;
    } else if (Array.isArray(value)) {
      copy = new Array(value.length);
      memory.set(value, copy);
      copyProperties(value, copy, memory);
      return copy;
    } else if (isUncloneable(value)) {
      throw cloneError(`#<${Object.prototype.toString.call(value).slice(8, -1)}>`);
    } else {
      copy = {};
      memory.set(value, copy);
      copyProperties(value, copy, memory);
      return copy;
    }
    memory.set(value, copy);
    return copy;
  }

  // An error keeps its type (among the standard ones), message, stack and cause.
  function cloneErrorValue(value, memory) {
    const name = value.name;
    const type = errorTypes.get(typeof name === "string" ? name : "") ?? Error;
    const copy = new type();
    memory.set(value, copy);
    const message = Object.getOwnPropertyDescriptor(value, "message");
    if (message !== undefined && "value" in message) {
      Object.defineProperty(copy, "message", { value: String(message.value), writable: true, configurable: true });
    }
    const stack = value.stack;
    if (typeof stack === "string") {
      Object.defineProperty(copy, "stack", { value: stack, writable: true, configurable: true });
    }
    if (Object.hasOwn(value, "cause")) {
      Object.defineProperty(copy, "cause", { value: clone(value.cause, memory), writable: true, configurable: true });
    }
    return copy;
  }

  return { structuredClone };
});
