const summary = (data) =>
  ({ count: data.items.length, first: data.items[0].name, total: data.items.reduce((s, i) => s + i.value, 0) });
const server = QV.serve({ hostname: "127.0.0.1", port: 0 },
  async (req) => Response.json(new URL(req.url).pathname === "/json" ? summary(await req.json()) : { message: "Hello, World!" }));
console.log(server.port);
