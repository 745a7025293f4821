// The structuredClone global: HTML's structured clone of the types a script
// can make (primitives, wrappers, Date, RegExp, ArrayBuffer and its views,
// Map, Set, Error types, arrays and plain objects), keeping shared and cyclic
// references; ArrayBuffers in the transfer list move to the clone.
((natives, load) => {
  "use strict";
  const { classOf } = natives;
  const { requireArguments } = load("webidl");

  const errorTypes = new Map(
    [Error, EvalError, RangeError, ReferenceError, SyntaxError, TypeError, URIError].map((type) => [type.name, type]),
  );
  // Typed array constructors by their class name.
  const viewTypes = new Map(
    [Int8Array, Uint8Array, Uint8ClampedArray, Int16Array, Uint16Array, Int32Array, Uint32Array,
     Float32Array, Float64Array, BigInt64Array, BigUint64Array]
      .concat(typeof Float16Array === "function" ? [Float16Array] : [])
      .map((type) => [type.name, type]),
  );

  const cloneError = (what) => new DOMException(`${what} could not be cloned.`, "DataCloneError");
  const detachedError = () => new DOMException("An ArrayBuffer is detached and could not be cloned.", "DataCloneError");

  // The engine's own methods, taken before any script runs: a script's
  // replacements of the built-in prototypes' members do not reach the clone.
  const uncurry = (method) => Function.prototype.call.bind(method);
  const getter = (prototype, name) => uncurry(Object.getOwnPropertyDescriptor(prototype, name).get);
  const valueOf = {
    Boolean: uncurry(Boolean.prototype.valueOf),
    Number: uncurry(Number.prototype.valueOf),
    BigInt: uncurry(BigInt.prototype.valueOf),
    String: uncurry(String.prototype.valueOf),
  };
  const getTime = uncurry(Date.prototype.getTime);
  const regExpSource = getter(RegExp.prototype, "source");
  const regExpFlags = getter(RegExp.prototype, "flags");
  const bufferLength = getter(ArrayBuffer.prototype, "byteLength");
  const bufferDetached = getter(ArrayBuffer.prototype, "detached");
  const bufferResizable = getter(ArrayBuffer.prototype, "resizable");
  const bufferMaxLength = getter(ArrayBuffer.prototype, "maxByteLength");
  const bufferSlice = uncurry(ArrayBuffer.prototype.slice);
  const bufferTransfer = uncurry(ArrayBuffer.prototype.transfer);
  const typedArrayPrototype = Object.getPrototypeOf(Uint8Array.prototype);
  const viewBuffer = getter(typedArrayPrototype, "buffer");
  const viewOffset = getter(typedArrayPrototype, "byteOffset");
  const viewLength = getter(typedArrayPrototype, "length");
  const dataViewBuffer = getter(DataView.prototype, "buffer");
  const dataViewOffset = getter(DataView.prototype, "byteOffset");
  const dataViewLength = getter(DataView.prototype, "byteLength");
  const mapEntries = uncurry(Map.prototype.entries);
  const mapSet = uncurry(Map.prototype.set);
  const setValues = uncurry(Set.prototype.values);
  const setAdd = uncurry(Set.prototype.add);
  const { keys, setPrototypeOf, defineProperty, getOwnPropertyDescriptor } = Object;
  const { hasOwn } = Object;
  const objectPrototype = Object.prototype;
  const arrayPrototype = Array.prototype;

  // A copy of a buffer's bytes; a resizable buffer stays resizable to the same maximum.
  const copyBuffer = (buffer) => {
    if (bufferDetached(buffer)) throw detachedError();
    if (!bufferResizable(buffer)) return bufferSlice(buffer, 0);
    const copy = new ArrayBuffer(bufferLength(buffer), { maxByteLength: bufferMaxLength(buffer) });
    new Uint8Array(copy).set(new Uint8Array(buffer));
    return copy;
  };

  function structuredClone(value, options = undefined) {
    requireArguments(arguments.length, 1, "structuredClone");
    const transfer = options?.transfer === undefined ? [] : [...options.transfer];
    const memory = new Map();
    for (const buffer of transfer) {
      if (classOf(buffer) !== "ArrayBuffer") throw cloneError("Value in the transfer list");
      if (memory.has(buffer)) throw new DOMException("ArrayBuffer occurs more than once in the transfer list", "DataCloneError");
      memory.set(buffer, copyBuffer(buffer));
    }
    const result = clone(value, memory);
    for (const buffer of transfer) bufferTransfer(buffer);
    return result;
  }

  // Own enumerable string-keyed properties, read with [[Get]] and defined on
  // the copy as data properties: the copy is made without a prototype while
  // they are set, so that no inherited setter (such as __proto__) runs.
  const copyProperties = (source, target, prototype, memory) => {
    for (const key of keys(source)) target[key] = clone(source[key], memory);
    setPrototypeOf(target, prototype);
  };

  function clone(value, memory) {
    const type = typeof value;
    if (type === "symbol") throw cloneError("Symbol()");
    if (type === "function") throw cloneError(`function ${value.name || ""}`.trim());
    if (type !== "object" || value === null) return value;
    const known = memory.get(value);
    if (known !== undefined) return known;

    const kind = classOf(value);
    let copy;
    switch (kind) {
      case "Object":
      case "Arguments":
        copy = { __proto__: null };
        memory.set(value, copy);
        copyProperties(value, copy, objectPrototype, memory);
        return copy;
      case "Array":
        copy = new Array(value.length);
        setPrototypeOf(copy, null);
        memory.set(value, copy);
        copyProperties(value, copy, arrayPrototype, memory);
        return copy;
      case "Boolean":
      case "Number":
      case "BigInt":
      case "String":
        copy = Object(valueOf[kind](value));
        break;
      case "Date":
        copy = new Date(getTime(value));
        break;
      case "RegExp":
        copy = new RegExp(regExpSource(value), regExpFlags(value));
        break;
      case "ArrayBuffer":
        copy = copyBuffer(value);
        break;
      case "SharedArrayBuffer":
        copy = value;
        break;
      case "DataView":
        copy = new DataView(clone(dataViewBuffer(value), memory), dataViewOffset(value), dataViewLength(value));
        break;
      case "Map": {
        copy = new Map();
        memory.set(value, copy);
        const entries = [...mapEntries(value)];
        for (const [key, item] of entries) mapSet(copy, clone(key, memory), clone(item, memory));
        return copy;
      }
      case "Set": {
        copy = new Set();
        memory.set(value, copy);
        const items = [...setValues(value)];
        for (const item of items) setAdd(copy, clone(item, memory));
        return copy;
      }
      case "Error":
        return cloneErrorValue(value, memory);
      case "Proxy":
        throw cloneError("#<Object>");
      default: {
        const view = viewTypes.get(kind);
        if (view === undefined) throw cloneError(`#<${kind}>`);
        copy = new view(clone(viewBuffer(value), memory), viewOffset(value), viewLength(value));
      }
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
    const message = getOwnPropertyDescriptor(value, "message");
    if (message !== undefined && "value" in message) {
      defineProperty(copy, "message", { value: String(message.value), writable: true, configurable: true });
    }
    const stack = value.stack;
    if (typeof stack === "string") {
      defineProperty(copy, "stack", { value: stack, writable: true, configurable: true });
    }
    if (hasOwn(value, "cause")) {
      defineProperty(copy, "cause", { value: clone(value.cause, memory), writable: true, configurable: true });
    }
    return copy;
  }

  return { structuredClone };
});
