// node:querystring — parse and stringify of URL query strings as Node does.
(() => {
  "use strict";
  const unescape = (text, decode) => {
    try {
      return decode(text);
    } catch {
      return text.replace(/%([0-9a-fA-F]{2})/g, (_, hex) => String.fromCharCode(Number.parseInt(hex, 16)));
    }
  };
  const qsUnescape = (text) => unescape(text, decodeURIComponent);
  const qsEscape = (text) => {
    if (typeof text !== "string") {
      if (typeof text === "object") text = String(text);
      else text += "";
    }
    return encodeURIComponent(text).replace(/[!'()*]/g, (c) => `%${c.charCodeAt(0).toString(16).toUpperCase()}`);
  };
  const stringifyPrimitive = (value) => {
    if (typeof value === "string") return value;
    if ((typeof value === "number" && Number.isFinite(value)) || typeof value === "bigint") return String(value);
    if (typeof value === "boolean") return value ? "true" : "false";
    return "";
  };
  function stringify(object, sep = "&", eq = "=", options) {
    const encode = options?.encodeURIComponent ?? qsEscape;
    if (object === null || typeof object !== "object") return "";
    const fields = [];
    for (const key of Object.keys(object)) {
      const value = object[key];
      const ks = encode(stringifyPrimitive(key)) + eq;
      if (Array.isArray(value)) {
        for (const item of value) fields.push(ks + encode(stringifyPrimitive(item)));
      } else {
        fields.push(ks + encode(stringifyPrimitive(value)));
      }
    }
    return fields.join(sep);
  }
  function parse(text, sep = "&", eq = "=", options) {
    const result = Object.create(null);
    if (typeof text !== "string" || text.length === 0) return result;
    const maxKeys = options?.maxKeys ?? 1000;
    const decode = options?.decodeURIComponent ?? qsUnescape;
    let parts = text.split(sep);
    if (maxKeys > 0) parts = parts.slice(0, maxKeys);
    for (const part of parts) {
      if (part.length === 0 && parts.length > 1) continue;
      const index = part.indexOf(eq);
      const rawKey = index >= 0 ? part.slice(0, index) : part;
      const rawValue = index >= 0 ? part.slice(index + eq.length) : "";
      const key = decode(rawKey.replace(/\+/g, " "));
      const value = decode(rawValue.replace(/\+/g, " "));
      if (key in result) {
        if (Array.isArray(result[key])) result[key].push(value);
        else result[key] = [result[key], value];
      } else {
        result[key] = value;
      }
    }
    return result;
  }
  return { parse, stringify, decode: parse, encode: stringify, escape: qsEscape, unescape: qsUnescape, unescapeBuffer: (s) => globalThis.Buffer.from(qsUnescape(String(s))) };
});
