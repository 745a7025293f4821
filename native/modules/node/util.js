// node:util — format and inspect with Node's output, promisify and
// callbackify, inherits, deprecate, types, isDeepStrictEqual, parseArgs.
((natives, require) => {
  "use strict";
  const customInspect = Symbol.for("nodejs.util.inspect.custom");
  const defaults = { showHidden: false, depth: 2, colors: false, customInspect: true, showProxy: false, maxArrayLength: 100, maxStringLength: 10000, breakLength: 80, compact: 3, sorted: false, getters: false, numericSeparator: false };
  const typedArrayPrototype = Object.getPrototypeOf(Uint8Array.prototype);
  const typedArrayTag = Object.getOwnPropertyDescriptor(typedArrayPrototype, Symbol.toStringTag).get;
  const AsyncFunction = (async () => {}).constructor;
  const GeneratorFunction = function* () {}.constructor;
  const AsyncGeneratorFunction = async function* () {}.constructor;
  const identifier = /^[a-zA-Z_][a-zA-Z_0-9]*$/;

  const types = {
    isAnyArrayBuffer: (v) => v instanceof ArrayBuffer || v instanceof SharedArrayBuffer,
    isArrayBuffer: (v) => v instanceof ArrayBuffer,
    isSharedArrayBuffer: (v) => v instanceof SharedArrayBuffer,
    isArrayBufferView: (v) => ArrayBuffer.isView(v),
    isTypedArray: (v) => typedArrayTag.call(v) !== undefined,
    isUint8Array: (v) => typedArrayTag.call(v) === "Uint8Array",
    isUint8ClampedArray: (v) => typedArrayTag.call(v) === "Uint8ClampedArray",
    isUint16Array: (v) => typedArrayTag.call(v) === "Uint16Array",
    isUint32Array: (v) => typedArrayTag.call(v) === "Uint32Array",
    isInt8Array: (v) => typedArrayTag.call(v) === "Int8Array",
    isInt16Array: (v) => typedArrayTag.call(v) === "Int16Array",
    isInt32Array: (v) => typedArrayTag.call(v) === "Int32Array",
    isFloat32Array: (v) => typedArrayTag.call(v) === "Float32Array",
    isFloat64Array: (v) => typedArrayTag.call(v) === "Float64Array",
    isBigInt64Array: (v) => typedArrayTag.call(v) === "BigInt64Array",
    isBigUint64Array: (v) => typedArrayTag.call(v) === "BigUint64Array",
    isDataView: (v) => v instanceof DataView,
    isDate: (v) => v instanceof Date,
    isRegExp: (v) => v instanceof RegExp,
    isMap: (v) => v instanceof Map,
    isSet: (v) => v instanceof Set,
    isWeakMap: (v) => v instanceof WeakMap,
    isWeakSet: (v) => v instanceof WeakSet,
    isMapIterator: (v) => Object.prototype.toString.call(v) === "[object Map Iterator]",
    isSetIterator: (v) => Object.prototype.toString.call(v) === "[object Set Iterator]",
    isPromise: (v) => v instanceof Promise,
    isProxy: () => false,
    isNativeError: (v) => v instanceof Error,
    isAsyncFunction: (v) => v instanceof AsyncFunction || v instanceof AsyncGeneratorFunction,
    isGeneratorFunction: (v) => v instanceof GeneratorFunction || v instanceof AsyncGeneratorFunction,
    isGeneratorObject: (v) => Object.prototype.toString.call(v) === "[object Generator]",
    isBoxedPrimitive: (v) => v instanceof Number || v instanceof String || v instanceof Boolean || v instanceof BigInt || v instanceof Symbol,
    isNumberObject: (v) => v instanceof Number,
    isStringObject: (v) => v instanceof String,
    isBooleanObject: (v) => v instanceof Boolean,
    isBigIntObject: (v) => typeof v === "object" && v instanceof BigInt,
    isSymbolObject: (v) => typeof v === "object" && v instanceof Symbol,
    isModuleNamespaceObject: (v) => v?.[Symbol.toStringTag] === "Module",
    isWeakRef: (v) => v instanceof WeakRef,
    isExternal: () => false,
    isKeyObject: () => false,
    isCryptoKey: () => false,
    isArgumentsObject: (v) => Object.prototype.toString.call(v) === "[object Arguments]",
  };

  const quoteString = (text) => {
    let quote = "'";
    if (text.includes("'")) {
      if (!text.includes('"')) quote = '"';
      else if (!text.includes("`") && !text.includes("${")) quote = "`";
    }
    const escaped = text.replace(/[\\\x00-\x1f\x7f]/g, (c) => {
      const map = { "\b": "\\b", "\t": "\\t", "\n": "\\n", "\f": "\\f", "\r": "\\r", "\\": "\\\\" };
      return map[c] ?? `\\x${c.charCodeAt(0).toString(16).toUpperCase().padStart(2, "0")}`;
    });
    return quote + (quote === "'" ? escaped.replace(/'/g, "\\'") : escaped) + quote;
  };
  const formatNumber = (n) => (Object.is(n, -0) ? "-0" : String(n));
  const formatPrimitive = (value, ctx) => {
    switch (typeof value) {
      case "string": {
        let trailer = "";
        if (value.length > ctx.maxStringLength) {
          const remaining = value.length - ctx.maxStringLength;
          value = value.slice(0, ctx.maxStringLength);
          trailer = `... ${remaining} more character${remaining > 1 ? "s" : ""}`;
        }
        return quoteString(value) + trailer;
      }
      case "number":
        return formatNumber(value);
      case "bigint":
        return `${value}n`;
      case "boolean":
        return String(value);
      case "undefined":
        return "undefined";
      case "symbol":
        return value.toString();
    }
    return String(value);
  };
  const keyText = (key) => {
    if (typeof key === "symbol") return `[${key.toString()}]`;
    return identifier.test(key) ? key : quoteString(key);
  };
  const constructorName = (object) => {
    let proto = object;
    while (proto !== null && proto !== undefined) {
      const descriptor = Object.getOwnPropertyDescriptor(proto, "constructor");
      if (descriptor !== undefined && typeof descriptor.value === "function" && descriptor.value.name !== "") return descriptor.value.name;
      proto = Object.getPrototypeOf(proto);
    }
    return null;
  };
  const prefixOf = (name, tag, fallback, size = "") => {
    if (name === null) {
      if (tag !== "" && fallback !== tag) return `[${fallback}${size}: null prototype] [${tag}] `;
      return `[${fallback}${size}: null prototype] `;
    }
    if (tag !== "" && name !== tag) return `${name}${size} [${tag}] `;
    return `${name}${size} `;
  };
  const functionBase = (value, name, tag) => {
    const source = Function.prototype.toString.call(value);
    if (source.startsWith("class") && /^class\s*[\s{A-Za-z_$]/.test(source)) {
      let base = `[class ${value.name || "(anonymous)"}`;
      const superclass = Object.getPrototypeOf(value);
      if (superclass && superclass.name) base += ` extends ${superclass.name}`;
      else if (/^class[^{]*\sextends\s/.test(source) && superclass === null) base += " extends [null prototype]";
      return base + "]";
    }
    let type = "Function";
    if (value instanceof GeneratorFunction) type = "GeneratorFunction";
    if (value instanceof AsyncFunction) type = "AsyncFunction";
    if (value instanceof AsyncGeneratorFunction) type = "AsyncGeneratorFunction";
    let base = `[${type}`;
    if (name === null) base += " (null prototype)";
    base += value.name === "" ? " (anonymous)" : `: ${value.name}`;
    base += "]";
    if (name !== type && name !== null && name !== "Function") base += ` ${name}`;
    if (tag !== "" && name !== tag) base += ` [${tag}]`;
    return base;
  };
  const errorText = (error, name) => {
    let stack = error.stack ? String(error.stack) : "";
    const head = Error.prototype.toString.call(error);
    if (!stack) return `[${head}]`;
    if (!stack.startsWith(head)) stack = stack.startsWith("    at") || stack.startsWith("at ") ? `${head}\n${stack.replace(/^(?!    )/gm, "    ")}` : `${head}\n${stack}`;
    stack = stack.replace(/\n$/, "");
    return stack;
  };

  function formatValue(ctx, value, recurseTimes, typedArray) {
    if (typeof value !== "object" && typeof value !== "function") return formatPrimitive(value, ctx);
    if (value === null) return "null";
    if (ctx.customInspect) {
      const maybeCustom = value[customInspect];
      if (typeof maybeCustom === "function" && maybeCustom !== inspect && !(Object.getOwnPropertyDescriptor(value, "constructor")?.value?.prototype === value)) {
        const depth = ctx.depth === null ? null : ctx.depth - recurseTimes;
        const ret = maybeCustom.call(value, depth, { ...ctx, stylize: (s) => s }, inspect);
        if (ret !== value) {
          if (typeof ret !== "string") return formatValue(ctx, ret, recurseTimes);
          return ret.replaceAll("\n", `\n${" ".repeat(ctx.indentationLvl)}`);
        }
      }
    }
    if (ctx.seen.includes(value)) {
      let index = 1;
      if (ctx.circular === undefined) {
        ctx.circular = new Map([[value, index]]);
      } else {
        index = ctx.circular.get(value);
        if (index === undefined) {
          index = ctx.circular.size + 1;
          ctx.circular.set(value, index);
        }
      }
      return `[Circular *${index}]`;
    }
    return formatRaw(ctx, value, recurseTimes, typedArray);
  }

  function formatRaw(ctx, value, recurseTimes, typedArray) {
    let keys;
    const name = constructorName(value);
    let tag = value[Symbol.toStringTag];
    if (typeof tag !== "string" || (tag !== "" && (ctx.showHidden ? Object.prototype.hasOwnProperty : Object.prototype.propertyIsEnumerable).call(value, Symbol.toStringTag))) tag = "";
    let base = "";
    let formatter = formatObjectEntries;
    let braces;
    let noIterator = true;
    let extrasType = "object";
    const filter = ctx.showHidden ? (k) => true : (k) => Object.prototype.propertyIsEnumerable.call(value, k);
    const ownKeys = () => {
      const all = Reflect.ownKeys(value).filter((k) => filter(k));
      return all;
    };

    if (Symbol.iterator in value || name === null) {
      noIterator = false;
      if (Array.isArray(value)) {
        const prefix = name !== "Array" || tag !== "" ? prefixOf(name, tag, "Array", `(${value.length})`) : "";
        keys = Reflect.ownKeys(value).filter((k) => filter(k) && !(typeof k === "string" && isIndex(k)) && k !== "length");
        braces = [`${prefix}[`, "]"];
        if (value.length === 0 && keys.length === 0) return `${braces[0]}]`;
        extrasType = "array";
        formatter = formatArray;
      } else if (value instanceof Set) {
        const size = value.size;
        const prefix = prefixOf(name, tag, "Set", `(${size})`);
        keys = ownKeys();
        formatter = formatSet;
        if (size === 0 && keys.length === 0) return `${prefix}{}`;
        braces = [`${prefix}{`, "}"];
      } else if (value instanceof Map) {
        const size = value.size;
        const prefix = prefixOf(name, tag, "Map", `(${size})`);
        keys = ownKeys();
        formatter = formatMap;
        if (size === 0 && keys.length === 0) return `${prefix}{}`;
        braces = [`${prefix}{`, "}"];
      } else if (types.isTypedArray(value)) {
        keys = Reflect.ownKeys(value).filter((k) => filter(k) && !(typeof k === "string" && isIndex(k)));
        const fallback = typedArrayTag.call(value);
        if (value.constructor?.name === "Buffer" || name === "Buffer") {
          return value.inspect?.() ?? `<Buffer>`;
        }
        const size = value.length;
        const prefix = prefixOf(name, tag, fallback, `(${size})`);
        braces = [`${prefix}[`, "]"];
        if (value.length === 0 && keys.length === 0) return `${braces[0]}]`;
        formatter = formatTypedArray;
        extrasType = "array";
      } else if (types.isMapIterator(value) || types.isSetIterator(value)) {
        keys = ownKeys();
        const kind = types.isMapIterator(value) ? "Map" : "Set";
        braces = [`[${tag || kind + " Iterator"}] {`, "}"];
        formatter = (ctx2, v, rt) => [...v].map((e) => formatValue(ctx2, e, rt));
      } else {
        noIterator = true;
      }
    }
    if (noIterator) {
      keys = ownKeys();
      braces = ["{", "}"];
      if (name === "Object") {
        if (types.isArgumentsObject(value)) braces[0] = "[Arguments] [";
        else if (tag !== "") braces[0] = `${prefixOf(name, tag, "Object")}{`;
        if (keys.length === 0) return `${braces[0]}}`;
      } else if (typeof value === "function") {
        base = functionBase(value, name, tag);
        keys = keys.filter((k) => k !== "prototype" || ctx.showHidden);
        if (keys.length === 0) return base;
      } else if (value instanceof RegExp) {
        base = RegExp.prototype.toString.call(value);
        const prefix = prefixOf(name, tag, "RegExp");
        if (prefix !== "RegExp ") base = `${prefix}${base}`;
        keys = keys.filter((k) => k !== "lastIndex");
        if (keys.length === 0) return base;
      } else if (value instanceof Date) {
        base = Number.isNaN(value.getTime()) ? Date.prototype.toString.call(value) : Date.prototype.toISOString.call(value);
        const prefix = prefixOf(name, tag, "Date");
        if (prefix !== "Date ") base = `${prefix}${base}`;
        if (keys.length === 0) return base;
      } else if (value instanceof Error) {
        base = errorText(value, name);
        keys = keys.filter((k) => k !== "stack" && k !== "message");
        if (keys.length === 0) return base.replaceAll("\n", `\n${" ".repeat(ctx.indentationLvl)}`);
      } else if (types.isAnyArrayBuffer(value)) {
        const kind = value instanceof ArrayBuffer ? "ArrayBuffer" : "SharedArrayBuffer";
        const prefix = prefixOf(name, tag, kind);
        if (typedArray === undefined) formatter = formatArrayBuffer;
        else if (keys.length === 0) return `${prefix}{ byteLength: ${formatNumber(value.byteLength)} }`;
        braces[0] = `${prefix}{`;
        keys.unshift("byteLength");
      } else if (value instanceof DataView) {
        braces[0] = `${prefixOf(name, tag, "DataView")}{`;
        keys.unshift("byteLength", "byteOffset", "buffer");
      } else if (value instanceof Promise) {
        braces[0] = `${prefixOf(name, tag, "Promise")}{`;
        formatter = () => ["<pending>"];
      } else if (value instanceof WeakSet || value instanceof WeakMap) {
        braces[0] = `${prefixOf(name, tag, value instanceof WeakSet ? "WeakSet" : "WeakMap")}{`;
        formatter = () => ["<items unknown>"];
      } else if (value instanceof WeakRef) {
        braces[0] = `${prefixOf(name, tag, "WeakRef")}{`;
        formatter = (c, v, rt) => [formatValue(c, v.deref(), rt)];
      } else if (types.isBoxedPrimitive(value)) {
        const primitive = value.valueOf();
        const type = typeof primitive === "string" ? "String" : typeof primitive === "number" ? "Number" : typeof primitive === "boolean" ? "Boolean" : typeof primitive === "bigint" ? "BigInt" : "Symbol";
        base = `[${type}`;
        if (type !== name) base += name === null ? " (null prototype)" : ` (${name})`;
        base += `: ${formatPrimitive(primitive, { maxStringLength: Infinity })}]`;
        if (tag !== "" && tag !== name) base += ` [${tag}]`;
        if (type === "String") keys = keys.filter((k) => !(typeof k === "string" && isIndex(k)) && k !== "length");
        if (keys.length === 0) return base;
      } else if (types.isModuleNamespaceObject(value)) {
        braces[0] = "[Module: null prototype] {";
      } else {
        if (name === null) braces[0] = `${prefixOf(name, tag, "Object")}{`;
        else braces[0] = `${prefixOf(name, tag, "Object")}{`;
        if (keys.length === 0) return `${braces[0]}}`;
      }
    }

    if (recurseTimes > ctx.depth && ctx.depth !== null) {
      let constructorText = (name ?? tag) || "Object";
      if (name === null) constructorText = `${tag || "Object"}: null prototype`;
      return Array.isArray(value) ? "[Array]" : `[${constructorText}]`;
    }
    recurseTimes += 1;
    ctx.seen.push(value);
    ctx.currentDepth = recurseTimes;
    let output;
    try {
      output = formatter(ctx, value, recurseTimes);
      for (const key of keys) output.push(formatProperty(ctx, value, recurseTimes, key, extrasType));
    } finally {
      ctx.seen.pop();
    }
    if (ctx.circular !== undefined) {
      const index = ctx.circular.get(value);
      if (index !== undefined) {
        const reference = `<ref *${index}>`;
        if (base === "") braces[0] = `${reference} ${braces[0]}`;
        else base = `${reference} ${base}`;
      }
    }
    if (ctx.sorted) {
      const comparator = ctx.sorted === true ? undefined : ctx.sorted;
      if (extrasType === "object") output = output.sort(comparator);
    }
    const result = reduceToSingleString(ctx, output, base, braces, extrasType, recurseTimes, value);
    const newLength = ctx.budget + result.length;
    ctx.budget = newLength;
    return result;
  }

  const isIndex = (key) => {
    if (key.length === 0 || key.length > 10) return false;
    const n = Number(key);
    return Number.isInteger(n) && n >= 0 && n < 4294967295 && String(n) === key;
  };

  function formatProperty(ctx, value, recurseTimes, key, type) {
    let name;
    let str;
    const descriptor = Object.getOwnPropertyDescriptor(value, key) ?? { value: value[key], enumerable: true };
    if (descriptor.value !== undefined || !("get" in descriptor || "set" in descriptor)) {
      const diff = ctx.compact !== true || type !== "object" ? 2 : 3;
      ctx.indentationLvl += diff;
      str = formatValue(ctx, descriptor.value, recurseTimes);
      ctx.indentationLvl -= diff;
    } else if (descriptor.get !== undefined) {
      if (ctx.getters) {
        try {
          const got = descriptor.get.call(value);
          ctx.indentationLvl += 2;
          str = `[Getter${descriptor.set ? "/Setter" : ""}: ${formatValue(ctx, got, recurseTimes)}]`;
          ctx.indentationLvl -= 2;
        } catch (error) {
          str = `[Getter: <Inspection threw (${error.message})>]`;
        }
      } else {
        str = descriptor.set !== undefined ? "[Getter/Setter]" : "[Getter]";
      }
    } else if (descriptor.set !== undefined) {
      str = "[Setter]";
    } else {
      str = "undefined";
    }
    if (type === "arrayEntry") return str;
    name = keyText(key);
    if (descriptor.enumerable === false) name = `[${name}]`;
    return `${name}: ${str}`;
  }

  function formatObjectEntries() {
    return [];
  }
  function formatArray(ctx, value, recurseTimes) {
    const length = value.length;
    const max = Math.min(ctx.maxArrayLength, length);
    const output = [];
    let holes = 0;
    let i = 0;
    for (; i < length && output.length < max; i++) {
      if (!Object.prototype.hasOwnProperty.call(value, i)) {
        holes++;
        continue;
      }
      if (holes > 0) {
        output.push(`<${holes} empty item${holes > 1 ? "s" : ""}>`);
        holes = 0;
        if (output.length >= max) break;
      }
      output.push(formatProperty(ctx, value, recurseTimes, String(i), "arrayEntry"));
    }
    if (holes > 0 && output.length < max) output.push(`<${holes} empty item${holes > 1 ? "s" : ""}>`);
    const remaining = length - i;
    if (remaining > 0 && output.length >= max) output.push(`... ${remaining} more item${remaining > 1 ? "s" : ""}`);
    if (ctx.showHidden) output.push(`[length]: ${formatValue(ctx, length, recurseTimes)}`);
    return output;
  }
  function formatTypedArray(ctx, value, recurseTimes) {
    const length = value.length;
    const max = Math.min(ctx.maxArrayLength, length);
    const output = [];
    for (let i = 0; i < max; i++) output.push(typeof value[i] === "bigint" ? `${value[i]}n` : formatNumber(value[i]));
    if (length > max) output.push(`... ${length - max} more item${length - max > 1 ? "s" : ""}`);
    if (ctx.showHidden) {
      ctx.indentationLvl += 2;
      for (const key of ["BYTES_PER_ELEMENT", "length", "byteLength", "byteOffset", "buffer"]) {
        output.push(`[${key}]: ${formatValue(ctx, value[key], recurseTimes, true)}`);
      }
      ctx.indentationLvl -= 2;
    }
    return output;
  }
  function formatArrayBuffer(ctx, value) {
    const bytes = new Uint8Array(value);
    let text = Array.from(bytes.subarray(0, Math.min(ctx.maxArrayLength, bytes.length)), (b) => b.toString(16).padStart(2, "0")).join(" ");
    const remaining = bytes.length - ctx.maxArrayLength;
    if (remaining > 0) text += ` ... ${remaining} more byte${remaining > 1 ? "s" : ""}`;
    return [`[Uint8Contents]: <${text}>`];
  }
  function formatSet(ctx, value, recurseTimes) {
    const output = [];
    ctx.indentationLvl += 2;
    for (const item of value) output.push(formatValue(ctx, item, recurseTimes));
    ctx.indentationLvl -= 2;
    return output;
  }
  function formatMap(ctx, value, recurseTimes) {
    const output = [];
    ctx.indentationLvl += 2;
    for (const [k, v] of value) output.push(`${formatValue(ctx, k, recurseTimes)} => ${formatValue(ctx, v, recurseTimes)}`);
    ctx.indentationLvl -= 2;
    return output;
  }

  function groupArrayElements(ctx, output, value) {
    let totalLength = 0;
    let maxLength = 0;
    let i = 0;
    let outputLength = output.length;
    if (ctx.maxArrayLength < output.length) outputLength--;
    const separatorSpace = 2;
    const dataLen = new Array(outputLength);
    for (; i < outputLength; i++) {
      const len = output[i].length;
      dataLen[i] = len;
      totalLength += len + separatorSpace;
      if (maxLength < len) maxLength = len;
    }
    const actualMax = maxLength + separatorSpace;
    if (actualMax * 3 + ctx.indentationLvl < ctx.breakLength && (totalLength / actualMax > 5 || maxLength <= 6)) {
      const averageBias = Math.sqrt(actualMax - totalLength / output.length);
      const biasedMax = Math.max(actualMax - 3 - averageBias, 1);
      const columns = Math.min(Math.round(Math.sqrt(2.5 * biasedMax * outputLength) / biasedMax), Math.floor((ctx.breakLength - ctx.indentationLvl) / actualMax), ctx.compact * 4, 15);
      if (columns <= 1) return output;
      const tmp = [];
      const maxLineLength = [];
      for (let c = 0; c < columns; c++) {
        let lineLength = 0;
        for (let j = c; j < output.length; j += columns) if (dataLen[j] > lineLength) lineLength = dataLen[j];
        maxLineLength.push(lineLength + separatorSpace);
      }
      let padStart = true;
      if (value !== undefined) {
        for (let k = 0; k < output.length; k++) {
          if (typeof value[k] !== "number" && typeof value[k] !== "bigint") {
            padStart = false;
            break;
          }
        }
      }
      for (let k = 0; k < outputLength; k += columns) {
        const max = Math.min(k + columns, outputLength);
        let str = "";
        let j = k;
        for (; j < max - 1; j++) {
          const padding = maxLineLength[j - k];
          str += padStart ? `${output[j]}, `.padStart(padding, " ") : `${output[j]}, `.padEnd(padding, " ");
        }
        if (padStart) str += output[j].padStart(maxLineLength[j - k] - separatorSpace, " ");
        else str += output[j];
        tmp.push(str);
      }
      if (ctx.maxArrayLength < output.length) tmp.push(output[outputLength]);
      output = tmp;
    }
    return output;
  }

  function isBelowBreakLength(ctx, output, start, base) {
    let totalLength = output.length + start;
    if (totalLength + output.length > ctx.breakLength) return false;
    for (let i = 0; i < output.length; i++) {
      totalLength += output[i].length;
      if (totalLength > ctx.breakLength) return false;
    }
    return base === "" || !base.includes("\n");
  }

  function reduceToSingleString(ctx, output, base, braces, extrasType, recurseTimes, value) {
    if (ctx.compact !== true) {
      if (typeof ctx.compact === "number" && ctx.compact >= 1) {
        const entries = output.length;
        if (extrasType === "array" && entries > 6) output = groupArrayElements(ctx, output, value);
        if (ctx.currentDepth - recurseTimes < ctx.compact && entries === output.length) {
          const start = output.length + ctx.indentationLvl + braces[0].length + base.length + 10;
          if (isBelowBreakLength(ctx, output, start, base)) {
            const joined = output.join(", ");
            if (!joined.includes("\n")) return `${base ? `${base} ` : ""}${braces[0]} ${joined} ${braces[1]}`;
          }
        }
      }
      const indentation = `\n${" ".repeat(ctx.indentationLvl)}`;
      return `${base ? `${base} ` : ""}${braces[0]}${indentation}  ${output.join(`,${indentation}  `)}${indentation}${braces[1]}`;
    }
    if (isBelowBreakLength(ctx, output, 0, base)) return `${braces[0]}${base ? ` ${base}` : ""} ${output.join(", ")} ${braces[1]}`;
    const indentation = " ".repeat(ctx.indentationLvl);
    const ln = base === "" && braces[0].length === 1 ? " " : `${base ? ` ${base}` : ""}\n${indentation}  `;
    return `${braces[0]}${ln}${output.join(`,\n${indentation}  `)} ${braces[1]}`;
  }

  function inspect(value, options) {
    const ctx = { ...defaults, budget: 0, indentationLvl: 0, seen: [], currentDepth: 0 };
    if (arguments.length > 1 && typeof options === "boolean") {
      ctx.showHidden = options;
      if (arguments.length > 2 && arguments[2] !== undefined) ctx.depth = arguments[2];
      if (arguments.length > 3 && arguments[3] !== undefined) ctx.colors = arguments[3];
    } else if (options !== null && typeof options === "object") {
      for (const key of Object.keys(options)) if (key in defaults || key === "stylize") ctx[key] = options[key];
    }
    if (ctx.depth === Infinity) ctx.depth = null;
    if (ctx.maxArrayLength === null) ctx.maxArrayLength = Infinity;
    if (ctx.maxStringLength === null) ctx.maxStringLength = Infinity;
    return formatValue(ctx, value, 0);
  }
  inspect.custom = customInspect;
  Object.defineProperty(inspect, "defaultOptions", {
    get: () => defaults,
    set: (options) => Object.assign(defaults, options),
  });
  inspect.colors = Object.assign(Object.create(null), { reset: [0, 0], bold: [1, 22], dim: [2, 22], italic: [3, 23], underline: [4, 24], inverse: [7, 27], hidden: [8, 28], strikethrough: [9, 29], black: [30, 39], red: [31, 39], green: [32, 39], yellow: [33, 39], blue: [34, 39], magenta: [35, 39], cyan: [36, 39], white: [37, 39], gray: [90, 39], grey: [90, 39] });
  inspect.styles = Object.assign(Object.create(null), { special: "cyan", number: "yellow", bigint: "yellow", boolean: "yellow", undefined: "grey", null: "bold", string: "green", symbol: "green", date: "magenta", regexp: "red", module: "underline" });

  function formatWithOptions(inspectOptions, ...args) {
    const first = args[0];
    let a = 0;
    let str = "";
    let join = "";
    if (typeof first === "string") {
      if (args.length === 1) return first;
      let tempStr;
      let lastPos = 0;
      for (let i = 0; i < first.length - 1; i++) {
        if (first.charCodeAt(i) === 37) {
          const nextChar = first.charCodeAt(++i);
          if (a + 1 !== args.length) {
            switch (nextChar) {
              case 115: {
                const tempArg = args[++a];
                if (typeof tempArg === "number") tempStr = formatNumber(tempArg);
                else if (typeof tempArg === "bigint") tempStr = `${tempArg}n`;
                else if (typeof tempArg !== "object" || tempArg === null || !hasBuiltInToString(tempArg)) tempStr = String(tempArg);
                else tempStr = inspect(tempArg, { ...inspectOptions, depth: 0, colors: false, compact: 3 });
                break;
              }
              case 106:
                tempStr = tryStringify(args[++a]);
                break;
              case 100: {
                const tempNum = args[++a];
                if (typeof tempNum === "bigint") tempStr = `${tempNum}n`;
                else if (typeof tempNum === "symbol") tempStr = "NaN";
                else tempStr = formatNumber(Number(tempNum));
                break;
              }
              case 79:
                tempStr = inspect(args[++a], inspectOptions);
                break;
              case 111:
                tempStr = inspect(args[++a], { ...inspectOptions, showHidden: true, showProxy: true, depth: 4 });
                break;
              case 105: {
                const tempInteger = args[++a];
                if (typeof tempInteger === "bigint") tempStr = `${tempInteger}n`;
                else if (typeof tempInteger === "symbol") tempStr = "NaN";
                else tempStr = formatNumber(Number.parseInt(tempInteger));
                break;
              }
              case 102: {
                const tempFloat = args[++a];
                tempStr = typeof tempFloat === "symbol" ? "NaN" : formatNumber(Number.parseFloat(tempFloat));
                break;
              }
              case 99:
                a += 1;
                tempStr = "";
                break;
              case 37:
                str += first.slice(lastPos, i);
                lastPos = i + 1;
                continue;
              default:
                continue;
            }
            if (lastPos !== i - 1) str += first.slice(lastPos, i - 1);
            str += tempStr;
            lastPos = i + 1;
          } else if (nextChar === 37) {
            str += first.slice(lastPos, i);
            lastPos = i + 1;
          }
        }
      }
      if (lastPos !== 0) {
        a++;
        join = " ";
        if (lastPos < first.length) str += first.slice(lastPos);
      }
    }
    while (a < args.length) {
      const value = args[a];
      str += join;
      str += typeof value !== "string" ? inspect(value, inspectOptions) : value;
      join = " ";
      a++;
    }
    return str;
  }
  const hasBuiltInToString = (value) => {
    let proto = value;
    while (proto !== null) {
      const descriptor = Object.getOwnPropertyDescriptor(proto, "toString");
      if (descriptor !== undefined) {
        return proto === Object.prototype || proto === Error.prototype || proto === Array.prototype || proto === Date.prototype || proto === RegExp.prototype || (typeof descriptor.value === "function" && /\[native code\]/.test(Function.prototype.toString.call(descriptor.value)) && proto !== Date.prototype);
      }
      proto = Object.getPrototypeOf(proto);
    }
    return true;
  };
  const tryStringify = (value) => {
    try {
      return JSON.stringify(value);
    } catch (error) {
      if (/circular/i.test(error.message)) return "[Circular]";
      throw error;
    }
  };
  const format = (...args) => formatWithOptions(undefined, ...args);

  const kCustomPromisify = Symbol.for("nodejs.util.promisify.custom");
  function promisify(original) {
    if (typeof original !== "function") {
      const error = new TypeError(`The "original" argument must be of type function.`);
      error.code = "ERR_INVALID_ARG_TYPE";
      throw error;
    }
    if (original[kCustomPromisify]) {
      const fn = original[kCustomPromisify];
      return Object.defineProperty(fn, kCustomPromisify, { value: fn, enumerable: false, writable: false, configurable: true });
    }
    function fn(...args) {
      return new Promise((resolve, reject) => {
        Reflect.apply(original, this, [...args, (err, ...values) => (err ? reject(err) : resolve(values[0]))]);
      });
    }
    Object.setPrototypeOf(fn, Object.getPrototypeOf(original));
    Object.defineProperty(fn, kCustomPromisify, { value: fn, enumerable: false, writable: false, configurable: true });
    return Object.defineProperties(fn, Object.getOwnPropertyDescriptors(original));
  }
  promisify.custom = kCustomPromisify;

  function callbackify(original) {
    if (typeof original !== "function") {
      const error = new TypeError(`The "original" argument must be of type function.`);
      error.code = "ERR_INVALID_ARG_TYPE";
      throw error;
    }
    function callbackified(...args) {
      const callback = args.pop();
      if (typeof callback !== "function") {
        const error = new TypeError("The last argument must be of type function.");
        error.code = "ERR_INVALID_ARG_TYPE";
        throw error;
      }
      Reflect.apply(original, this, args).then(
        (value) => globalThis.process.nextTick(callback, null, value),
        (reason) => {
          if (!reason) {
            const error = new Error("Promise was rejected with a falsy value");
            error.code = "ERR_FALSY_VALUE_REJECTION";
            error.reason = reason;
            reason = error;
          }
          globalThis.process.nextTick(callback, reason);
        },
      );
    }
    Object.defineProperties(callbackified, Object.getOwnPropertyDescriptors(original));
    return callbackified;
  }

  function inherits(ctor, superCtor) {
    if (ctor === undefined || ctor === null) throw Object.assign(new TypeError('The "ctor" argument must be of type function.'), { code: "ERR_INVALID_ARG_TYPE" });
    if (superCtor === undefined || superCtor === null) throw Object.assign(new TypeError('The "superCtor" argument must be of type function.'), { code: "ERR_INVALID_ARG_TYPE" });
    if (superCtor.prototype === undefined) throw Object.assign(new TypeError('The "superCtor.prototype" property must be of type object.'), { code: "ERR_INVALID_ARG_TYPE" });
    Object.defineProperty(ctor, "super_", { value: superCtor, writable: true, configurable: true });
    Object.setPrototypeOf(ctor.prototype, superCtor.prototype);
  }

  const warnedCodes = new Set();
  function deprecate(fn, message, code) {
    let warned = false;
    function deprecated(...args) {
      if (!warned && !globalThis.process?.noDeprecation) {
        warned = true;
        if (code === undefined || !warnedCodes.has(code)) {
          if (code !== undefined) warnedCodes.add(code);
          globalThis.process.emitWarning(message, "DeprecationWarning", code);
        }
      }
      return new.target ? Reflect.construct(fn, args, new.target) : Reflect.apply(fn, this, args);
    }
    Object.setPrototypeOf(deprecated, fn);
    if (fn.prototype) deprecated.prototype = fn.prototype;
    return deprecated;
  }

  function isDeepStrictEqual(a, b) {
    return require("assert")._deepEqual(a, b, true);
  }

  function parseArgs(config = {}) {
    const args = config.args ?? globalThis.process.argv.slice(2);
    const options = config.options ?? {};
    const strict = config.strict ?? true;
    const allowPositionals = config.allowPositionals ?? !strict;
    const values = { __proto__: null };
    const positionals = [];
    const tokens = [];
    const shortNames = {};
    for (const [name, option] of Object.entries(options)) {
      if (option.short) shortNames[option.short] = name;
    }
    const fail = (code, message) => {
      const error = new TypeError(message);
      error.code = code;
      throw error;
    };
    const store = (name, value, index, raw) => {
      const option = options[name];
      if (option === undefined) {
        if (strict) fail("ERR_PARSE_ARGS_UNKNOWN_OPTION", `Unknown option '${raw}'`);
        values[name] = value ?? true;
        return;
      }
      if (option.type === "string" && value === undefined) fail("ERR_PARSE_ARGS_INVALID_OPTION_VALUE", `Option '${option.short ? `-${option.short}, ` : ""}--${name} <value>' argument missing`);
      if (option.type === "boolean" && value !== undefined && strict) fail("ERR_PARSE_ARGS_INVALID_OPTION_VALUE", `Option '--${name}' does not take an argument`);
      const stored = option.type === "boolean" ? true : value;
      if (option.multiple) (values[name] ??= []).push(stored);
      else values[name] = stored;
      tokens.push({ kind: "option", name, rawName: raw, index, value, inlineValue: undefined });
    };
    for (let i = 0; i < args.length; i++) {
      const arg = args[i];
      if (arg === "--") {
        positionals.push(...args.slice(i + 1));
        break;
      }
      if (arg.startsWith("--")) {
        const eq = arg.indexOf("=");
        const name = eq === -1 ? arg.slice(2) : arg.slice(2, eq);
        let value = eq === -1 ? undefined : arg.slice(eq + 1);
        if (value === undefined && options[name]?.type === "string" && i + 1 < args.length) value = args[++i];
        store(name, value, i, `--${name}`);
      } else if (arg.startsWith("-") && arg.length > 1) {
        for (let j = 1; j < arg.length; j++) {
          const short = arg[j];
          const name = shortNames[short] ?? short;
          if (options[name]?.type === "string") {
            const value = j + 1 < arg.length ? arg.slice(j + 1) : args[++i];
            store(name, value, i, `-${short}`);
            break;
          }
          store(name, undefined, i, `-${short}`);
        }
      } else {
        if (!allowPositionals) fail("ERR_PARSE_ARGS_UNEXPECTED_POSITIONAL", `Unexpected argument '${arg}'. This command does not take positional arguments`);
        positionals.push(arg);
      }
    }
    for (const [name, option] of Object.entries(options)) {
      if (option.default !== undefined && values[name] === undefined) values[name] = option.default;
    }
    const result = { values, positionals };
    if (config.tokens) result.tokens = tokens;
    return result;
  }

  const isArray = Array.isArray;
  const util = {
    format,
    formatWithOptions,
    inspect,
    promisify,
    callbackify,
    inherits,
    deprecate,
    isDeepStrictEqual,
    parseArgs,
    types,
    TextEncoder: globalThis.TextEncoder,
    TextDecoder: globalThis.TextDecoder,
    isArray,
    isBoolean: (v) => typeof v === "boolean",
    isBuffer: (v) => globalThis.Buffer.isBuffer(v),
    isNull: (v) => v === null,
    isNullOrUndefined: (v) => v === null || v === undefined,
    isNumber: (v) => typeof v === "number",
    isString: (v) => typeof v === "string",
    isSymbol: (v) => typeof v === "symbol",
    isUndefined: (v) => v === undefined,
    isRegExp: types.isRegExp,
    isObject: (v) => v !== null && typeof v === "object",
    isDate: types.isDate,
    isError: (v) => v instanceof Error,
    isFunction: (v) => typeof v === "function",
    isPrimitive: (v) => v === null || (typeof v !== "object" && typeof v !== "function"),
    stripVTControlCharacters: (text) => String(text).replace(/[\u001B\u009B][[\]()#;?]*(?:(?:(?:(?:;[-a-zA-Z\d/#&.:=?%@~_]+)*|[a-zA-Z\d]+(?:;[-a-zA-Z\d/#&.:=?%@~_]*)*)?\u0007)|(?:(?:\d{1,4}(?:;\d{0,4})*)?[\dA-PR-TZcf-ntqry=><~]))/g, ""),
    toUSVString: (text) => String(text).toWellFormed(),
    getSystemErrorName: (code) => require("os").constants.errnoNames?.[-code] ?? `Unknown system error ${code}`,
    debuglog: (section) => {
      const enabled = new RegExp(`^(${(natives.envGet("NODE_DEBUG") ?? "").replace(/[|\\{}()[\]^$+?.]/g, "\\$&").replace(/\*/g, ".*").replace(/,/g, "$|^")})$`, "i").test(section);
      const log = (...args) => {
        if (enabled) natives.writeOutput(2, `${section.toUpperCase()} ${globalThis.process.pid}: ${format(...args)}\n`);
      };
      log.enabled = enabled;
      return log;
    },
    aborted: (signal) => new Promise((resolve) => signal.addEventListener("abort", resolve, { once: true })),
    styleText: (format, text) => {
      const codes = inspect.colors[format];
      return codes ? `\u001b[${codes[0]}m${text}\u001b[${codes[1]}m` : text;
    },
  };
  util.debug = util.debuglog;
  return util;
});
