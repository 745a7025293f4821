// Run by test_web_streams.py under qv and, when present, deno; the expected
// lines beside it are deno 2.9.6's output (`deno run <file>`).
const show = (value) => console.log(JSON.stringify(value));
const settle = (promise) => promise.then((v) => ["ok", v ?? null], (e) => ["err", e?.name ?? e]);

// Blob: parts of every kind, type normalisation, slices, endings.
{
  const blob = new Blob(["ab", new Uint8Array([99, 100]), new Blob(["e"]), new Uint16Array([0x6766]).buffer], { type: "Text/Plain" });
  const slices = [[1, 3], [-3], [-100, 2], [4, 2], [0, 100]].map((args) => blob.slice(...args));
  show(["blob", blob.size, blob.type, await blob.text(), await Promise.all(slices.map((s) => s.text())),
        blob.slice(0, 1, "X/Y").type, new Blob([], { type: "a\u00e9" }).type,
        await new Blob(["a\r\nb\rc"], { endings: "native" }).text(), Array.from(await blob.bytes()).length]);
  const chunks = [];
  for await (const chunk of new Blob(["x".repeat(70000)]).stream()) chunks.push(chunk.length);
  show(["blob stream", chunks.reduce((a, b) => a + b, 0)]);
  const file = new File(["data"], "a.txt", { type: "text/plain", lastModified: 42 });
  show(["file", file instanceof Blob, file.name, file.lastModified, file.size, file.type, Object.prototype.toString.call(file)]);
}
// FormData: entries keep order; a Blob becomes a File named "blob"; set replaces the first and drops the rest.
{
  const form = new FormData();
  form.append("a", "1");
  form.append("b", new Blob(["x"], { type: "text/plain" }));
  form.append("a", "2");
  form.append("c", new File(["y"], "orig.txt"), "renamed.txt");
  const before = form.getAll("a");
  form.set("a", "3");
  const b = form.get("b");
  show(["formdata", before, [...form.keys()], form.get("a"), [b.name, b.type, await b.text()], form.get("c").name, form.has("z"), form.get("z")]);
  form.delete("c");
  show(["formdata after delete", [...form.entries()].map(([k, v]) => [k, typeof v])]);
}
// Bodies: multipart and url-encoded both ways, Blob bodies, streams, bodyUsed and clone.
{
  const form = new FormData();
  form.append("name", "value\nline");
  form.append("file", new File(["\u00e9t\u00e9"], "f\u00fc.txt", { type: "text/plain" }));
  const request = new Request("http://x/", { method: "POST", body: form });
  const contentType = request.headers.get("content-type");
  const parsed = await request.formData();
  const file = parsed.get("file");
  show(["multipart", contentType.startsWith("multipart/form-data; boundary="), parsed.get("name"), file.name, file.type, await file.text()]);
  const encoded = await new Response(new URLSearchParams({ a: "1 2", b: "\u00e9" })).formData();
  show(["urlencoded", [...encoded]]);
  show(["not a form", await settle(new Response("a=1").formData())]);
  const blobResponse = new Response(new Blob(["blob body"], { type: "x/y" }));
  show(["blob body", blobResponse.headers.get("content-type"), await (await blobResponse.blob()).text()]);
  const streamed = new Response(ReadableStream.from([new Uint8Array([104, 105]), new Uint8Array([33])]));
  const copy = streamed.clone();
  show(["stream body", streamed.bodyUsed, await streamed.text(), streamed.bodyUsed, await copy.text(), await settle(streamed.text())]);
  const viaBody = new Response("read me");
  const reader = viaBody.body.getReader();
  const first = await reader.read();
  show(["body stream", new TextDecoder().decode(first.value), viaBody.bodyUsed, new Response(null).body, new Response("").body instanceof ReadableStream]);
  show(["bad chunk", await settle(new Response(ReadableStream.from(["text"])).text())]);
  try {
    new Response(viaBody.body);
    show(["locked body", "accepted"]);
  } catch (error) {
    show(["locked body", error.name]);
  }
}
