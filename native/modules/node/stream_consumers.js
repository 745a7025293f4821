// node:stream/consumers — a whole stream as bytes, text or JSON.
((natives, require) => {
  "use strict";
  const { Buffer } = require("buffer");
  const buffer = async (stream) => {
    const chunks = [];
    for await (const chunk of stream) chunks.push(typeof chunk === "string" ? Buffer.from(chunk) : chunk);
    return Buffer.concat(chunks);
  };
  const text = async (stream) => (await buffer(stream)).toString("utf8");
  return {
    buffer,
    text,
    json: async (stream) => JSON.parse(await text(stream)),
    arrayBuffer: async (stream) => {
      const bytes = await buffer(stream);
      return bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength);
    },
    blob: async (stream) => new Blob([await buffer(stream)]),
  };
});
