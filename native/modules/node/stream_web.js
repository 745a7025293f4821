// node:stream/web — the web streams, the same classes as the globals.
((natives, require) => {
  "use strict";
  const names = [
    "ReadableStream", "ReadableStreamDefaultReader", "ReadableStreamBYOBReader", "ReadableStreamBYOBRequest",
    "ReadableByteStreamController", "ReadableStreamDefaultController", "TransformStream", "TransformStreamDefaultController",
    "WritableStream", "WritableStreamDefaultWriter", "WritableStreamDefaultController", "ByteLengthQueuingStrategy",
    "CountQueuingStrategy", "TextEncoderStream", "TextDecoderStream", "CompressionStream", "DecompressionStream",
  ];
  return Object.fromEntries(names.filter((name) => typeof globalThis[name] === "function").map((name) => [name, globalThis[name]]));
});
