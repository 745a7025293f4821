// The Blob and File globals, after the File API. A blob's bytes are one
// immutable Uint8Array; slices share it.
((natives, load) => {
  "use strict";
  const { utf8Encode, utf8Decode } = natives;
  const { usv, isObject, bufferSourceBytes, finishClass } = load("webidl");

  let blobBytes;

  // The type of a blob: ASCII printable, lower-cased; anything else gives "".
  const normalizeType = (type) => {
    const text = String(type);
    return /^[\x20-\x7e]*$/.test(text) ? text.toLowerCase() : "";
  };

  const joinBytes = (parts) => {
    let length = 0;
    for (const part of parts) length += part.length;
    const joined = new Uint8Array(length);
    let offset = 0;
    for (const part of parts) {
      joined.set(part, offset);
      offset += part.length;
    }
    return joined;
  };

  const partBytes = (part, endings) => {
    if (part instanceof Blob) return blobBytes(part);
    const bytes = bufferSourceBytes(part);
    if (bytes !== null) return bytes.slice();
    let text = usv(part);
    if (endings === "native") text = text.replace(/\r\n|\r/g, "\n");
    return utf8Encode(text);
  };

  class Blob {
    #bytes;
    #type;

    constructor(blobParts = undefined, options = undefined) {
      if (options !== undefined && options !== null && !isObject(options)) {
        throw new TypeError("Blob: options must be an object");
      }
      const endings = options?.endings === undefined ? "transparent" : String(options.endings);
      if (endings !== "transparent" && endings !== "native") {
        throw new TypeError(`Blob: invalid endings "${endings}"`);
      }
      this.#type = options?.type === undefined ? "" : normalizeType(options.type);
      if (blobParts === undefined) {
        this.#bytes = new Uint8Array(0);
        return;
      }
      if (!isObject(blobParts) || typeof blobParts[Symbol.iterator] !== "function") {
        throw new TypeError("Blob: blobParts must be a sequence");
      }
      this.#bytes = joinBytes(Array.from(blobParts, (part) => partBytes(part, endings)));
    }

    static {
      blobBytes = (blob) => blob.#bytes;
    }

    get size() {
      return this.#bytes.length;
    }
    get type() {
      return this.#type;
    }

    slice(start = 0, end = undefined, contentType = undefined) {
      const size = this.#bytes.length;
      const clamp = (value) => {
        const n = Math.trunc(Number(value)) || 0;
        return n < 0 ? Math.max(size + n, 0) : Math.min(n, size);
      };
      const from = clamp(start);
      const to = end === undefined ? size : clamp(end);
      const blob = new Blob();
      blob.#bytes = this.#bytes.subarray(from, Math.max(from, to));
      blob.#type = contentType === undefined ? "" : normalizeType(contentType);
      return blob;
    }

    async arrayBuffer() {
      return this.#bytes.slice().buffer;
    }
    async bytes() {
      return this.#bytes.slice();
    }
    // UTF-8 decoded, a leading byte order mark dropped.
    async text() {
      const text = utf8Decode(this.#bytes, true, false)[0];
      return text.charCodeAt(0) === 0xfeff ? text.slice(1) : text;
    }
    stream() {
      const bytes = this.#bytes;
      let offset = 0;
      return new ReadableStream({
        type: "bytes",
        pull(controller) {
          if (offset >= bytes.length) {
            controller.close();
            controller.byobRequest?.respond(0);
            return;
          }
          const end = Math.min(offset + 65536, bytes.length);
          controller.enqueue(bytes.slice(offset, end));
          offset = end;
        },
      });
    }
  }

  class File extends Blob {
    #name;
    #lastModified;

    constructor(fileBits, fileName, options = undefined) {
      if (arguments.length < 2) {
        throw new TypeError(`File constructor: 2 arguments required, but only ${arguments.length} present`);
      }
      super(fileBits, options);
      this.#name = usv(fileName);
      this.#lastModified = options?.lastModified === undefined ? Date.now() : Math.trunc(Number(options.lastModified)) || 0;
    }

    get name() {
      return this.#name;
    }
    get lastModified() {
      return this.#lastModified;
    }
    get webkitRelativePath() {
      return "";
    }
  }

  return { Blob: finishClass(Blob), File: finishClass(File), blobBytes };
});
