// node:string_decoder — decodes a stream of bytes into text without
// splitting characters across chunks.
((natives, require) => {
  "use strict";
  const { Buffer } = require("buffer");
  const normalize = (encoding) => {
    const name = String(encoding ?? "utf8").toLowerCase();
    const map = { utf8: "utf8", "utf-8": "utf8", ucs2: "utf16le", "ucs-2": "utf16le", utf16le: "utf16le", "utf-16le": "utf16le", latin1: "latin1", binary: "latin1", base64: "base64", base64url: "base64url", ascii: "ascii", hex: "hex" };
    const normalized = map[name];
    if (normalized === undefined) {
      const error = new TypeError(`Unknown encoding: ${encoding}`);
      error.code = "ERR_UNKNOWN_ENCODING";
      throw error;
    }
    return normalized;
  };

  // The number of bytes at the end of bytes that begin a character that is
  // not complete yet.
  const utf8Incomplete = (bytes) => {
    const end = bytes.length;
    for (let back = 1; back <= Math.min(3, end); back++) {
      const byte = bytes[end - back];
      if ((byte & 0xc0) === 0x80) continue;
      const need = byte >= 0xf0 ? 4 : byte >= 0xe0 ? 3 : byte >= 0xc0 ? 2 : 1;
      return need > back ? back : 0;
    }
    return 0;
  };

  class StringDecoder {
    constructor(encoding) {
      this.encoding = normalize(encoding);
      this.pending = Buffer.alloc(0);
    }
    write(buf) {
      if (typeof buf === "string") return buf;
      if (!(buf instanceof Uint8Array)) {
        const error = new TypeError(`The "buf" argument must be an instance of Buffer, TypedArray, or DataView.`);
        error.code = "ERR_INVALID_ARG_TYPE";
        throw error;
      }
      let bytes = this.pending.length ? Buffer.concat([this.pending, buf]) : Buffer.from(buf.buffer, buf.byteOffset, buf.byteLength);
      let keep = 0;
      switch (this.encoding) {
        case "utf8":
          keep = utf8Incomplete(bytes);
          break;
        case "utf16le": {
          keep = bytes.length % 2;
          if (keep === 0 && bytes.length >= 2) {
            const last = bytes[bytes.length - 2] | (bytes[bytes.length - 1] << 8);
            if (last >= 0xd800 && last <= 0xdbff) keep = 2;
          }
          break;
        }
        case "base64":
        case "base64url":
          keep = bytes.length % 3;
          break;
      }
      this.pending = keep ? Buffer.from(bytes.subarray(bytes.length - keep)) : Buffer.alloc(0);
      return bytes.toString(this.encoding, 0, bytes.length - keep);
    }
    end(buf) {
      let text = buf === undefined ? "" : this.write(buf);
      if (this.pending.length) {
        text += this.pending.toString(this.encoding);
        this.pending = Buffer.alloc(0);
      }
      return text;
    }
    text(buf, offset) {
      return this.write(buf.subarray(offset));
    }
    get lastNeed() {
      return this.pending.length;
    }
    get lastTotal() {
      return this.pending.length;
    }
  }
  return { StringDecoder };
});
