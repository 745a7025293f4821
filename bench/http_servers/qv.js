const summary = (text) => {
  const data = JSON.parse(text);
  return { count: data.items.length, first: data.items[0].name, total: data.items.reduce((s, i) => s + i.value, 0) };
};
const server = QV.listen("127.0.0.1", 0, (req) => ({
  status: 200, headers: { "Content-Type": "application/json" },
  body: JSON.stringify(req.path === "/json" ? summary(req.body) : { message: "Hello, World!" }),
}));
console.log(server.port);
