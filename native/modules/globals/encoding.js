// The TextEncoder and TextDecoder globals: UTF-8 as the Encoding Standard
// defines it. The host encodes and decodes; this script keeps the decoder's
// stream state (bytes of an unfinished character, whether the BOM was seen).
((natives, load) => {
  "use strict";
  const { utf8Encode, utf8EncodeInto, utf8Decode } = natives;
  const { usv, isObject, bufferSourceBytes, finishClass } = load("webidl");

  const utf8Labels = new Set(["unicode-1-1-utf-8", "unicode11utf8", "unicode20utf8", "utf-8", "utf8", "x-unicode20utf8"]);

  class TextEncoder {
    get encoding() {
      return "utf-8";
    }

    encode(input = "") {
      return utf8Encode(usv(input));
    }

    encodeInto(source, destination) {
      if (!(destination instanceof Uint8Array)) {
        throw new TypeError("TextEncoder.encodeInto: destination must be a Uint8Array");
      }
      const [read, written] = utf8EncodeInto(usv(source), destination);
      return { read, written };
    }
  }

  class TextDecoder {
    #fatal;
    #ignoreBOM;
    #pending = null; // the bytes of a character that a streamed chunk left unfinished
    #started = false; // whether the stream has produced text (the BOM is looked for before)

    constructor(label = "utf-8", options = undefined) {
      const name = String(label).trim().toLowerCase();
      if (!utf8Labels.has(name)) throw new RangeError(`The "${label}" encoding is not supported`);
      if (options !== undefined && options !== null && !isObject(options)) {
        throw new TypeError("TextDecoder: options must be an object");
      }
      this.#fatal = Boolean(options?.fatal);
      this.#ignoreBOM = Boolean(options?.ignoreBOM);
    }

    get encoding() {
      return "utf-8";
    }
    get fatal() {
      return this.#fatal;
    }
    get ignoreBOM() {
      return this.#ignoreBOM;
    }

    decode(input = undefined, options = undefined) {
      let bytes = new Uint8Array(0);
      if (input !== undefined) {
        bytes = bufferSourceBytes(input);
        if (bytes === null) {
          throw new TypeError("TextDecoder.decode: input must be an ArrayBuffer or an ArrayBufferView");
        }
      }
      const stream = Boolean(options?.stream);
      if (this.#pending !== null) {
        const joined = new Uint8Array(this.#pending.length + bytes.length);
        joined.set(this.#pending);
        joined.set(bytes, this.#pending.length);
        bytes = joined;
      }
      let text, used;
      try {
        [text, used] = utf8Decode(bytes, !stream, this.#fatal);
      } catch (error) {
        this.#reset();
        throw error;
      }
      this.#pending = used < bytes.length ? bytes.slice(used) : null;
      if (!this.#started && text.length > 0) {
        this.#started = true;
        if (!this.#ignoreBOM && text.charCodeAt(0) === 0xfeff) text = text.slice(1);
      }
      if (!stream) this.#reset();
      return text;
    }

    #reset() {
      this.#pending = null;
      this.#started = false;
    }
  }

  return { TextEncoder: finishClass(TextEncoder), TextDecoder: finishClass(TextDecoder) };
});
