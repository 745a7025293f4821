// Run by test_web_streams.py under qv and, when present, deno; the expected
// lines beside it are deno 2.9.6's output (`deno run <file>`).
const show = (value) => console.log(JSON.stringify(value));
const tick = () => new Promise((resolve) => setTimeout(resolve, 5));
const settle = (promise) => promise.then((v) => ["ok", v ?? null], (e) => ["err", e?.name ?? e, e?.message ?? null]);

// Backpressure: a source is pulled only up to the high-water mark of a reader that has not read.
{
  let pulls = 0;
  const stream = new ReadableStream({ pull(c) { c.enqueue(++pulls); } }, new CountQueuingStrategy({ highWaterMark: 3 }));
  await tick();
  const before = pulls;
  const reader = stream.getReader();
  const first = await reader.read();
  await tick();
  show(["readable backpressure", before, first.value, pulls]);
}
{
  const writes = [], sizes = [];
  let release;
  const stream = new WritableStream({
    write(chunk) { writes.push(chunk); return new Promise((r) => (release = r)); },
  }, { highWaterMark: 2 });
  const writer = stream.getWriter();
  for (const chunk of ["a", "b", "c"]) { writer.write(chunk); sizes.push(writer.desiredSize); }
  await tick();
  release(); await tick(); release(); await tick(); release(); await tick();
  show(["writable backpressure", sizes, writes, writer.desiredSize]);
}
// Cancel and abort reasons reach the source and sink; a pipe's signal aborts it.
{
  let cancelled;
  const stream = new ReadableStream({ cancel(reason) { cancelled = reason; } });
  await stream.cancel("stop");
  let aborted;
  const sink = new WritableStream({ abort(reason) { aborted = reason; } });
  await sink.abort("halt");
  const controller = new AbortController();
  let sourceCancel;
  const source = new ReadableStream({ pull(c) { c.enqueue(1); return tick(); }, cancel(r) { sourceCancel = r; } });
  const piped = source.pipeTo(new WritableStream({ write() { return tick(); } }), { signal: controller.signal });
  controller.abort(new Error("enough"));
  show(["reasons", cancelled, aborted, await settle(piped), sourceCancel?.message]);
}
// An error in a transform errors the readable side and cancels the source.
{
  let sourceCancel;
  const source = new ReadableStream({ start(c) { c.enqueue(1); c.enqueue(2); }, cancel(r) { sourceCancel = r.message; } });
  const transformed = source.pipeThrough(new TransformStream({
    transform(chunk, c) { if (chunk === 2) throw new RangeError("bad chunk"); c.enqueue(chunk * 10); },
  }));
  const reader = transformed.getReader();
  show(["pipeThrough error", await settle(reader.read()), await settle(reader.read()), await tick().then(() => sourceCancel)]);
}
// tee: a slow branch still gets every chunk after the fast one has read them all.
{
  const [fast, slow] = ReadableStream.from([1, 2, 3, 4]).tee();
  const fastChunks = [];
  for await (const chunk of fast) fastChunks.push(chunk);
  await tick();
  const slowChunks = [];
  for await (const chunk of slow) { slowChunks.push(chunk); await tick(); }
  show(["tee", fastChunks, slowChunks]);
}
// Byte streams: a BYOB reader's view is filled by the source; autoAllocateChunkSize serves a default reader.
{
  let offset = 0;
  const data = [1, 2, 3, 4, 5, 6, 7, 8, 9, 10];
  const source = () => new ReadableStream({
    type: "bytes",
    autoAllocateChunkSize: 4,
    pull(c) {
      const view = c.byobRequest.view;
      const n = Math.min(view.byteLength, data.length - offset);
      if (n === 0) { c.close(); c.byobRequest.respond(0); return; }
      for (let i = 0; i < n; i++) view[i] = data[offset + i];
      offset += n;
      c.byobRequest.respond(n);
    },
  });
  const byob = source().getReader({ mode: "byob" });
  const reads = [];
  for (;;) {
    const { done, value } = await byob.read(new Uint8Array(3));
    if (done) break;
    reads.push(Array.from(value));
  }
  offset = 0;
  const auto = [];
  for await (const chunk of source()) auto.push(Array.from(chunk));
  show(["byob", reads, auto]);
}
// Async iteration: breaking out cancels the stream; from() takes async iterables.
{
  let cancelled = false;
  const stream = new ReadableStream({ pull(c) { c.enqueue("x"); }, cancel() { cancelled = true; } });
  for await (const _ of stream) break;
  async function* numbers() { yield 1; yield 2; }
  const got = [];
  for await (const n of ReadableStream.from(numbers())) got.push(n);
  show(["iteration", cancelled, stream.locked, got]);
}
// Encoding streams split characters across chunks.
{
  const encoded = [];
  const encoder = new TextEncoderStream();
  const writer = encoder.writable.getWriter();
  writer.write("a\ud83d"); writer.write("\ude00b"); writer.write("\ud800"); writer.close();
  for await (const chunk of encoder.readable) encoded.push(...chunk);
  const decoder = new TextDecoderStream();
  const w = decoder.writable.getWriter();
  w.write(new Uint8Array([0xe2, 0x82])); w.write(new Uint8Array([0xac, 0xf0])); w.close();
  let text = "";
  for await (const chunk of decoder.readable) text += chunk;
  show(["encoding", encoded, Array.from(text, (c) => c.codePointAt(0))]);
}
// Compression round trips, and errors for broken input.
{
  const input = new TextEncoder().encode("compress me ".repeat(500));
  const results = [];
  for (const format of ["gzip", "deflate", "deflate-raw"]) {
    const compressed = new Uint8Array(await new Response(new Blob([input]).stream().pipeThrough(new CompressionStream(format))).arrayBuffer());
    const back = new Uint8Array(await new Response(new Blob([compressed]).stream().pipeThrough(new DecompressionStream(format))).arrayBuffer());
    results.push([format, compressed.length < input.length, back.length === input.length && back.every((b, i) => b === input[i])]);
  }
  const truncated = new Blob([new Uint8Array(await new Response(new Blob([input]).stream().pipeThrough(new CompressionStream("gzip"))).arrayBuffer()).subarray(0, 20)]);
  results.push(await settle(new Response(truncated.stream().pipeThrough(new DecompressionStream("gzip"))).arrayBuffer()).then((r) => r[0] + " " + r[1]));
  const garbage = new Blob(["not compressed"]).stream().pipeThrough(new DecompressionStream("gzip"));
  results.push(await settle(new Response(garbage).text()).then((r) => r[0] + " " + r[1]));
  try { new CompressionStream("zip"); } catch (e) { results.push(e.name); }
  show(["compression", results]);
}
