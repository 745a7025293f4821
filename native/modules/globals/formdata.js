// The FormData global, and the form encodings that bodies use:
// multipart/form-data and application/x-www-form-urlencoded, both ways.
((natives, load) => {
  "use strict";
  const { utf8Encode, utf8Decode } = natives;
  const { usv, requireArguments, finishClass } = load("webidl");
  const { Blob, File, blobBytes } = load("blob");
  const { URLSearchParams } = load("url");

  // A form entry's value: a string, or a File (a plain Blob becomes one).
  const entryValue = (value, filename, argumentCount) => {
    if (!(value instanceof Blob)) {
      if (argumentCount > 2) throw new TypeError("FormData: a filename is allowed only with a Blob value");
      return usv(value);
    }
    if (value instanceof File && filename === undefined) return value;
    const name = filename !== undefined ? usv(filename) : value instanceof File ? value.name : "blob";
    const options = { type: value.type };
    if (value instanceof File) options.lastModified = value.lastModified;
    return new File([value], name, options);
  };

  let formEntries;

  class FormData {
    #entries = []; // [[name, value], ...]

    constructor(form = undefined, submitter = undefined) {
      if (form !== undefined) throw new TypeError("FormData: there are no HTML forms to read");
      void submitter;
    }

    static {
      formEntries = (formData) => formData.#entries;
    }

    append(name, value, filename = undefined) {
      requireArguments(arguments.length, 2, "FormData.append");
      this.#entries.push([usv(name), entryValue(value, filename, arguments.length)]);
    }
    delete(name) {
      requireArguments(arguments.length, 1, "FormData.delete");
      const key = usv(name);
      this.#entries = this.#entries.filter(([n]) => n !== key);
    }
    get(name) {
      requireArguments(arguments.length, 1, "FormData.get");
      const key = usv(name);
      return this.#entries.find(([n]) => n === key)?.[1] ?? null;
    }
    getAll(name) {
      requireArguments(arguments.length, 1, "FormData.getAll");
      const key = usv(name);
      return this.#entries.filter(([n]) => n === key).map(([, v]) => v);
    }
    has(name) {
      requireArguments(arguments.length, 1, "FormData.has");
      const key = usv(name);
      return this.#entries.some(([n]) => n === key);
    }
    set(name, value, filename = undefined) {
      requireArguments(arguments.length, 2, "FormData.set");
      const key = usv(name);
      const entry = [key, entryValue(value, filename, arguments.length)];
      const index = this.#entries.findIndex(([n]) => n === key);
      if (index < 0) {
        this.#entries.push(entry);
      } else {
        this.#entries[index] = entry;
        this.#entries = this.#entries.filter(([n], i) => n !== key || i === index);
      }
    }
    forEach(callback, thisArg = undefined) {
      if (typeof callback !== "function") throw new TypeError("FormData.forEach: callback is not a function");
      for (const [name, value] of this.#entries) callback.call(thisArg, value, name, this);
    }
    *keys() {
      for (const [name] of this.#entries) yield name;
    }
    *values() {
      for (const [, value] of this.#entries) yield value;
    }
    *entries() {
      for (const [name, value] of this.#entries) yield [name, value];
    }
    [Symbol.iterator]() {
      return this.entries();
    }
  }

  // ---- multipart/form-data ----

  const escapeName = (name) => name.replace(/\n/g, "%0A").replace(/\r/g, "%0D").replace(/"/g, "%22");
  const crlf = (text) => text.replace(/\r\n|\r|\n/g, "\r\n");

  const randomBoundary = () => {
    const bytes = crypto.getRandomValues(new Uint8Array(12));
    return "----formdata-" + Array.from(bytes, (b) => b.toString(16).padStart(2, "0")).join("");
  };

  // {bytes, type} of the multipart encoding of a FormData.
  const encodeMultipart = (formData) => {
    const boundary = randomBoundary();
    const parts = [];
    for (const [name, value] of formEntries(formData)) {
      let head = `--${boundary}\r\nContent-Disposition: form-data; name="${escapeName(crlf(name))}"`;
      if (typeof value === "string") {
        parts.push(utf8Encode(`${head}\r\n\r\n${crlf(value)}\r\n`));
      } else {
        head += `; filename="${escapeName(value.name)}"\r\nContent-Type: ${value.type || "application/octet-stream"}\r\n\r\n`;
        parts.push(utf8Encode(head), blobBytes(value), utf8Encode("\r\n"));
      }
    }
    parts.push(utf8Encode(`--${boundary}--\r\n`));
    let length = 0;
    for (const part of parts) length += part.length;
    const bytes = new Uint8Array(length);
    let offset = 0;
    for (const part of parts) {
      bytes.set(part, offset);
      offset += part.length;
    }
    return { bytes, type: `multipart/form-data; boundary=${boundary}` };
  };

  const latin1 = (bytes) => {
    let text = "";
    for (let i = 0; i < bytes.length; i += 8192) text += String.fromCharCode(...bytes.subarray(i, i + 8192));
    return text;
  };
  const decodeUtf8 = (bytes) => utf8Decode(bytes, true, false)[0];
  const fromLatin1 = (text) => decodeUtf8(Uint8Array.from(text, (c) => c.charCodeAt(0)));

  const indexOf = (bytes, pattern, from) => {
    const first = pattern[0];
    for (let i = bytes.indexOf(first, from); i >= 0 && i <= bytes.length - pattern.length; i = bytes.indexOf(first, i + 1)) {
      let j = 1;
      while (j < pattern.length && bytes[i + j] === pattern[j]) j++;
      if (j === pattern.length) return i;
    }
    return -1;
  };

  // A parameter of a header value such as `form-data; name="a"; filename="b"`.
  const headerParameter = (value, key) => {
    const pattern = new RegExp(`;\\s*${key}\\s*=\\s*(?:"((?:[^"\\\\]|\\\\.)*)"|([^;\\s]*))`, "i");
    const match = pattern.exec(value);
    if (match === null) return null;
    return match[1] !== undefined ? match[1].replace(/\\(.)/g, "$1") : match[2];
  };

  const invalid = () => new TypeError("Failed to parse body as FormData.");

  // The FormData of a multipart body; throws a TypeError when it is malformed.
  const parseMultipart = (bytes, contentType) => {
    const boundary = headerParameter(contentType, "boundary");
    if (!boundary) throw invalid();
    const delimiter = utf8Encode(`--${boundary}`);
    const formData = new FormData();
    let position = indexOf(bytes, delimiter, 0);
    if (position < 0) throw invalid();
    for (;;) {
      position += delimiter.length;
      if (bytes[position] === 0x2d && bytes[position + 1] === 0x2d) return formData; // the closing delimiter
      if (bytes[position] !== 0x0d || bytes[position + 1] !== 0x0a) throw invalid();
      position += 2;
      const headEnd = indexOf(bytes, utf8Encode("\r\n\r\n"), position);
      if (headEnd < 0) throw invalid();
      const headers = new Map();
      for (const line of latin1(bytes.subarray(position, headEnd)).split("\r\n")) {
        const colon = line.indexOf(":");
        if (colon > 0) headers.set(line.slice(0, colon).trim().toLowerCase(), line.slice(colon + 1).trim());
      }
      const bodyStart = headEnd + 4;
      const next = indexOf(bytes, utf8Encode(`\r\n--${boundary}`), bodyStart);
      if (next < 0) throw invalid();
      const disposition = headers.get("content-disposition") ?? "";
      const name = headerParameter(disposition, "name");
      if (name === null || !/^form-data\b/i.test(disposition)) throw invalid();
      const filename = headerParameter(disposition, "filename");
      const content = bytes.slice(bodyStart, next);
      if (filename !== null) {
        const type = headers.get("content-type") ?? "";
        formData.append(fromLatin1(name), new File([content], fromLatin1(filename), { type }));
      } else {
        formData.append(fromLatin1(name), decodeUtf8(content));
      }
      position = next + 2;
    }
  };

  const parseUrlencoded = (bytes) => {
    const formData = new FormData();
    for (const [name, value] of new URLSearchParams(decodeUtf8(bytes))) formData.append(name, value);
    return formData;
  };

  return { FormData: finishClass(FormData), encodeMultipart, parseMultipart, parseUrlencoded };
});
