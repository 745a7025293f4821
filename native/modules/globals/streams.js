// The WHATWG Streams globals. The core (ReadableStream, WritableStream,
// TransformStream, their readers, writers and controllers, the queuing
// strategies) is the embedded web-streams-polyfill; this script adds the
// encoding and compression streams, which are TransformStreams over the
// UTF-8 codec and zlib.
((natives, load) => {
  "use strict";
  const { zlibStream, zlibPush } = natives;
  const { bufferSourceBytes, finishClass } = load("webidl");
  const core = load("streams_core");
  const { TransformStream } = core;

  const chunkBytes = (chunk, what) => {
    const bytes = bufferSourceBytes(chunk);
    if (bytes === null) throw new TypeError(`${what}: chunk must be an ArrayBuffer or an ArrayBufferView`);
    return bytes;
  };

  // A class whose readable and writable sides are those of a TransformStream
  // made from transformer.
  const makeTransformClass = (name, setUp) => {
    const streams = new WeakMap();
    const klass = {
      [name]: class {
        constructor(...args) {
          streams.set(this, new TransformStream(setUp.apply(this, args)));
        }
        get readable() {
          return streams.get(this).readable;
        }
        get writable() {
          return streams.get(this).writable;
        }
      },
    }[name];
    return klass;
  };

  const TextEncoderStream = makeTransformClass("TextEncoderStream", function () {
    const encoder = new TextEncoder();
    let pendingHigh = ""; // a high surrogate that ended the previous chunk
    Object.defineProperty(this, "encoding", { value: "utf-8", enumerable: true });
    return {
      transform(chunk, controller) {
        let text = pendingHigh + String(chunk);
        pendingHigh = "";
        const last = text.charCodeAt(text.length - 1);
        if (last >= 0xd800 && last <= 0xdbff) {
          pendingHigh = text.slice(-1);
          text = text.slice(0, -1);
        }
        if (text.length > 0) controller.enqueue(encoder.encode(text));
      },
      flush(controller) {
        if (pendingHigh !== "") controller.enqueue(new Uint8Array([0xef, 0xbf, 0xbd]));
      },
    };
  });

  const TextDecoderStream = makeTransformClass("TextDecoderStream", function (label = "utf-8", options = undefined) {
    const decoder = new TextDecoder(label, options);
    Object.defineProperties(this, {
      encoding: { value: decoder.encoding, enumerable: true },
      fatal: { value: decoder.fatal, enumerable: true },
      ignoreBOM: { value: decoder.ignoreBOM, enumerable: true },
    });
    return {
      transform(chunk, controller) {
        const text = decoder.decode(chunkBytes(chunk, "TextDecoderStream"), { stream: true });
        if (text !== "") controller.enqueue(text);
      },
      flush(controller) {
        const text = decoder.decode();
        if (text !== "") controller.enqueue(text);
      },
    };
  });

  const formats = new Set(["gzip", "deflate", "deflate-raw"]);
  const zlibTransformer = (name, format, compress) => {
    const text = String(format);
    if (!formats.has(text)) throw new TypeError(`${name}: unsupported compression format "${text}"`);
    const handle = zlibStream(text, compress);
    const pass = (controller, bytes, finish) => {
      const output = zlibPush(handle, bytes, finish);
      if (output.length > 0) controller.enqueue(output);
    };
    return {
      transform(chunk, controller) {
        pass(controller, chunkBytes(chunk, name), false);
      },
      flush(controller) {
        pass(controller, new Uint8Array(0), true);
      },
    };
  };

  const CompressionStream = makeTransformClass("CompressionStream", (format) =>
    zlibTransformer("CompressionStream", format, true));
  const DecompressionStream = makeTransformClass("DecompressionStream", (format) =>
    zlibTransformer("DecompressionStream", format, false));

  const exports = { ...core };
  for (const klass of [TextEncoderStream, TextDecoderStream, CompressionStream, DecompressionStream]) {
    exports[klass.name] = finishClass(klass);
  }
  return exports;
});
