"""The qv:web module: reply builders, routing, and an app served over HTTP."""
import json

from conftest import run_qv


def run_script(tmp_path, source):
    script = tmp_path / "app.js"
    script.write_text(source)
    result = run_qv("run", str(script), cwd=tmp_path)
    assert result.returncode == 0, result.stderr
    return [json.loads(line) for line in result.stdout.splitlines()]


def test_reply_builders(tmp_path):
    lines = run_script(tmp_path, r"""
import { json, text } from "qv:web";
console.log(JSON.stringify(text(5)));
console.log(JSON.stringify(json({ a: 1 }, 201)));
console.log(JSON.stringify(text("x", undefined)));
console.log(JSON.stringify(text(null, 404)));
const cyclic = {}; cyclic.self = cyclic;
for (const v of [cyclic, 1n]) { try { json(v); } catch (e) { console.log(JSON.stringify(e.name)); } }
console.log(JSON.stringify("body" in json(undefined) && json(undefined).body === undefined));
console.log(JSON.stringify(text(1).headers !== text(1).headers));
""")
    plain = {"Content-Type": "text/plain; charset=utf-8"}
    assert lines == [
        {"status": 200, "headers": plain, "body": "5"},
        {"status": 201, "headers": {"Content-Type": "application/json; charset=utf-8"},
         "body": '{"a":1}'},
        {"status": 200, "headers": plain, "body": "x"},
        {"status": 404, "headers": plain, "body": "null"},
        "TypeError", "TypeError", True, True,
    ]


ROUTES = r"""
import { createApp, json, text } from "qv:web";
const app = createApp()
  .get("/", () => text("root"))
  .get("/hello/:name", (req) => json({ name: req.params.name }))
  .on("get", "/first/:x", () => text("first"))
  .get("/first/:y", () => text("second"))
  .post("/items/:id/:id", (req) => json(req.params.id))
  .on("DELETE", "/a%20b", () => text("literal"))
  .get("/echo/:p", (req) => json({ keys: Object.keys(req), proto: Object.getPrototypeOf(req.params),
                                   headers: req.headers, query: req.query, body: req.body }));
const cases = [
  ["GET", "/"], ["get", "/hello/Velna"], ["GET", "/hello/"], ["GET", "/hello"],
  ["GET", "/hello/V%C3%A9lna"], ["GET", "/hello/%E"], ["GET", "/hello/Velna/"],
  ["GET", "//"], ["HEAD", "/"], ["GET", "/first/1"], ["POST", "/items/1/2"],
  ["DELETE", "/a%20b"], ["DELETE", "/a b"], ["GET", "/echo/x"],
];
for (const [method, path] of cases) {
  const reply = await app.handle({ method, path });
  console.log(JSON.stringify([reply.status, reply.body]));
}
"""


def test_routing(tmp_path):
    lines = run_script(tmp_path, ROUTES)
    echo = json.dumps({"keys": ["headers", "query", "body", "method", "path", "params"],
                       "proto": None, "headers": {}, "query": {}, "body": ""},
                      separators=(",", ":"))
    assert lines == [
        [200, "root"], [200, '{"name":"Velna"}'], [404, "Not found"], [404, "Not found"],
        [200, '{"name":"Vélna"}'], [400, "Invalid path encoding"], [404, "Not found"],
        [404, "Not found"], [404, "Not found"], [200, "first"], [200, '"2"'],
        [200, "literal"], [404, "Not found"], [200, echo],
    ]


def test_registration_errors(tmp_path):
    lines = run_script(tmp_path, r"""
import { createApp } from "qv:web";
const app = createApp();
for (const args of [["GET", "x", () => {}], ["GET", "/", null], ["GET", 5, () => {}], [5, "/", () => {}]]) {
  try { app.on(...args); console.log(JSON.stringify("registered")); }
  catch (e) { console.log(JSON.stringify(e.name + ": " + e.message)); }
}
try { await app.handle({ method: "GET" }); } catch (e) { console.log(JSON.stringify(e.name)); }
""")
    message = "TypeError: Expected a route path starting with / and a handler function"
    assert lines[:3] == [message] * 3
    assert lines[3].startswith("TypeError: ") and lines[3] != message
    assert lines[4] == "TypeError"


def test_app_served_over_http(serve):
    script = serve(r"""
import { createApp, json, text } from "qv:web";
const app = createApp();
const server = app.listen({ port: 0 });
app.get("/hello/:name", (req) => json({ name: req.params.name, q: req.query }));
app.post("/stop", () => { server.close(); return text("bye"); });
app.get("/boom", () => { throw new Error("handler failed"); });
console.log(server.port);
""", name="app.js")
    status, headers, body = script.request("GET", "/hello/V%C3%A9lna?x=1")
    assert status == 200
    assert dict(headers)["Content-Type"] == "application/json; charset=utf-8"
    assert json.loads(body) == {"name": "Vélna", "q": {"x": ["1"]}}
    status, _, body = script.request("GET", "/nowhere")
    assert (status, body) == (404, b"Not found")
    status, _, body = script.request("GET", "/boom")
    assert (status, body) == (500, b"Internal Server Error")
    status, _, body = script.request("POST", "/stop")
    assert (status, body) == (200, b"bye")
    code, _, err = script.finish()
    assert code == 0
    assert "Error: handler failed" in err


def test_listen_defaults(tmp_path):
    script = tmp_path / "defaults.js"
    script.write_text(r"""
import { createApp } from "qv:web";
try {
  const server = createApp().listen();
  console.log(server.port);
  server.close();
} catch (e) {
  console.log(e.message);
}
""")
    result = run_qv("run", str(script), cwd=tmp_path)
    assert result.returncode == 0, result.stderr
    out = result.stdout.strip()
    # Port 3000 on 127.0.0.1, unless something else on this machine holds it.
    assert out == "3000" or out == "listen tcp 127.0.0.1:3000: bind: Address already in use"
