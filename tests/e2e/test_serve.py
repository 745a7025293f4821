"""QV.serve: web Requests in, Responses out, over real HTTP. Frameworks written
for web-standard servers (hono, itty-router) answer as under bun and deno."""
import hashlib
import http.client
import json
import os
import shutil
import socket
import subprocess
import time

import pytest

from conftest import QV_BIN, memory_is_measurable

HERE = os.path.dirname(__file__)
SERVE_PACKAGES = os.path.join(HERE, "..", "serve")


def peer(name):
    """A peer runtime's executable: from $QV_PEERS_BIN (e.g. an npm install's
    node_modules/.bin) or PATH; None when absent."""
    folder = os.environ.get("QV_PEERS_BIN")
    found = os.path.join(folder, name) if folder else None
    return found if found and os.access(found, os.X_OK) else shutil.which(name)


@pytest.fixture(scope="module")
def frameworks(tmp_path_factory):
    """A folder with the pinned hono and itty-router installed and the app."""
    root = tmp_path_factory.mktemp("frameworks")
    for name in ("package.json", "package-lock.json", "app.js"):
        shutil.copy(os.path.join(SERVE_PACKAGES, name), root / name)
    if shutil.which("npm") is None:
        pytest.skip("npm is not installed")
    installed = subprocess.run(["npm", "ci", "--no-audit", "--no-fund", "--loglevel=error"],
                               cwd=root, capture_output=True, text=True, timeout=300)
    if installed.returncode != 0:
        pytest.skip("npm ci of the test packages failed: " + installed.stderr[-500:])
    (root / "qv.js").write_text('import { fetchHandler } from "./app.js";\n'
                                "console.log(QV.serve({ port: 0 }, fetchHandler).port);\n")
    (root / "bun.js").write_text('import { fetchHandler } from "./app.js";\n'
                                 "console.log(Bun.serve({ port: 0, fetch: fetchHandler }).port);\n")
    (root / "deno.js").write_text(
        'import { fetchHandler } from "./app.js";\n'
        "Deno.serve({ port: 0, onListen: ({ port }) => console.log(port) }, fetchHandler);\n")
    return root


class Server:
    """A running server that prints its port as its first line."""

    def __init__(self, command, cwd):
        self.proc = subprocess.Popen(command, cwd=cwd, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, text=True)
        line = self.proc.stdout.readline()
        if not line.strip().isdigit():
            self.stop()
            raise AssertionError(f"no port printed: {line!r} {self.proc.stderr.read()!r}")
        self.port = int(line)

    def stop(self):
        if self.proc.poll() is None:
            self.proc.kill()
        return self.proc.communicate()


MULTIPART = (b'--XX\r\nContent-Disposition: form-data; name="a"\r\n\r\n1\r\n'
             b'--XX\r\nContent-Disposition: form-data; name="f"; filename="f.txt"\r\n'
             b"Content-Type: text/plain\r\n\r\nxyz\r\n--XX--\r\n")
JSON_TYPE = {"Content-Type": "application/json"}
ORIGIN = {"Origin": "https://example.com"}
REQUESTS = [
    ("GET", "/", None, {}),
    ("GET", "/users/42?q=x", None, ORIGIN),
    ("OPTIONS", "/items", None, {**ORIGIN, "Access-Control-Request-Method": "POST"}),
    ("POST", "/items", b'{"name":"pen"}', JSON_TYPE),
    ("POST", "/items", b'{"nope":1}', JSON_TYPE),
    ("POST", "/form", MULTIPART, {"Content-Type": "multipart/form-data; boundary=XX"}),
    ("GET", "/cookies", None, {}),
    ("HEAD", "/", None, {}),
    ("GET", "/missing", None, {}),
    ("GET", "/itty/hi/bob", None, {}),
    ("POST", "/itty/echo", b"some text", {"Content-Type": "text/plain"}),
    ("GET", "/itty/fail", None, {}),
    ("GET", "/itty/none", None, {}),
]
# Fields that differ by nature between servers and runs.
VARYING = {"date", "connection", "keep-alive"}


def answers(port):
    out = []
    for method, path, body, headers in REQUESTS:
        conn = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
        try:
            conn.request(method, path, body=body, headers=headers)
            resp = conn.getresponse()
            fields = sorted([k.lower(), v] for k, v in resp.getheaders() if k.lower() not in VARYING)
            out.append([method, path, resp.status, fields, resp.read().decode()])
        finally:
            conn.close()
    return out


def test_frameworks_answer_as_under_bun_and_deno(frameworks):
    server = Server([os.path.abspath(QV_BIN), "run", "qv.js"], frameworks)
    try:
        got = answers(server.port)
    finally:
        _, err = server.stop()
    assert err == ""
    # Recorded from deno 2.9.6 (`deno run -A deno.js`, the same requests).
    with open(os.path.join(HERE, "data", "serve_answers.json")) as f:
        assert got == json.load(f)
    for name, command in (("bun", ["bun.js"]), ("deno", ["run", "-A", "deno.js"])):
        executable = peer(name)
        if executable is None:
            continue
        other = Server([executable, *command], frameworks)
        try:
            assert got == answers(other.port), name
        finally:
            other.stop()


def serve_script(tmp_path, source):
    script = tmp_path / "server.js"
    script.write_text(source)
    return Server([os.path.abspath(QV_BIN), "run", str(script)], tmp_path)


def request(port, method, path, body=None, headers=None):
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
    try:
        conn.request(method, path, body=body, headers=headers or {})
        resp = conn.getresponse()
        return resp.status, resp.getheaders(), resp.read()
    finally:
        conn.close()


SERVER = r"""
const served = QV.serve({ port: 0 }, async (request) => {
  const url = new URL(request.url);
  switch (url.pathname) {
    case "/digest": {
      const bytes = await request.bytes();
      const digest = await crypto.subtle.digest("SHA-256", bytes);
      return new Response(new Uint8Array(digest));
    }
    case "/echo-url":
      return Response.json({ url: request.url, method: request.method, host: request.headers.get("host"),
                             repeated: request.headers.get("x-r"), body: request.body === null });
    case "/stream":
      return new Response(ReadableStream.from(["a", "b", "c"]).pipeThrough(new TextEncoderStream()),
                          { headers: { "content-type": "text/plain" } });
    case "/throw":
      throw new Error("handler failed");
    case "/not-a-response":
      return { status: 200, body: "plain" };
    case "/endless": {
      // 64 KiB chunks for as long as the client reads; the peak of the
      // process's memory and the signal's abort are reported on stderr.
      const chunk = new Uint8Array(65536).fill(120);
      let sent = 0;
      const limit = Number(url.searchParams.get("mb") ?? Infinity) * 1048576;
      request.signal.addEventListener("abort", () => console.log("stream aborted"));
      return new Response(new ReadableStream({
        pull(controller) {
          if (sent >= limit) return controller.close();
          controller.enqueue(chunk.slice());
          sent += chunk.length;
        },
        cancel() { console.log("stream cancelled"); },
      }));
    }
    case "/wait-for-client": {
      request.signal.addEventListener("abort", () => console.log("aborted " + request.signal.reason.name));
      return new Promise(() => {});
    }
  }
  return new Response("not found", { status: 404 });
});
const listened = QV.listen("127.0.0.1", 0, () => new Response("from listen", { status: 202, headers: [["x-a", "1"], ["x-a", "2"]] }));
console.log(served.port);
console.log(listened.port);
"""


@pytest.fixture
def server(tmp_path):
    running = serve_script(tmp_path, SERVER)
    running.other = int(running.proc.stdout.readline())
    yield running
    running.stop()


def test_requests_arrive_whole(server):
    upload = os.urandom(256)
    status, _, body = request(server.port, "POST", "/digest", upload)
    assert (status, body) == (200, hashlib.sha256(upload).digest())
    status, _, body = request(server.port, "GET", "/echo-url?a=1&b", None,
                              {"Host": "example.test:8080", "X-R": "one"})
    assert json.loads(body) == {"url": "http://example.test:8080/echo-url?a=1&b", "method": "GET",
                                "host": "example.test:8080", "repeated": "one", "body": True}
    # A repeated request header keeps both values.
    with socket.create_connection(("127.0.0.1", server.port), timeout=30) as sock:
        sock.sendall(b"GET /echo-url HTTP/1.1\r\nHost: h\r\nX-R: 1\r\nX-R: 2\r\nConnection: close\r\n\r\n")
        data = b""
        while chunk := sock.recv(65536):
            data += chunk
    assert json.loads(data.split(b"\r\n\r\n", 1)[1])["repeated"] == "1, 2"


def test_replies(server):
    status, headers, body = request(server.port, "GET", "/stream")
    assert (status, body, dict(headers)["content-type"]) == (200, b"abc", "text/plain")
    status, headers, body = request(server.other, "GET", "/")
    assert (status, body) == (202, b"from listen")
    assert [v for k, v in headers if k == "x-a"] == ["1", "2"]
    status, _, body = request(server.port, "HEAD", "/echo-url")
    assert (status, body) == (200, b"")
    status, _, body = request(server.port, "POST", "/digest", b"x" * (1 << 20 + 1))
    assert (status, body) == (413, b"Request body too large\n")


def test_head_of_a_streamed_reply_has_the_fields_of_get_and_no_body(server):
    # A stream's length is unknown: neither bun 1.4.5 nor deno 2.9.6 sends a
    # Content-Length for HEAD of `new Response(stream)`; bun announces the
    # chunked body that GET would get, as here, deno sends no framing field.
    # Both connections stay usable: the next request is answered in step.
    conn = http.client.HTTPConnection("127.0.0.1", server.port, timeout=30)
    try:
        replies = []
        for method in ("GET", "HEAD", "GET"):
            conn.request(method, "/stream")
            resp = conn.getresponse()
            fields = {k.lower(): v for k, v in resp.getheaders() if k.lower() != "date"}
            replies.append((resp.status, fields, resp.read()))
    finally:
        conn.close()
    get = (200, {"content-type": "text/plain", "transfer-encoding": "chunked"}, b"abc")
    assert replies == [get, (200, get[1], b""), get]


def test_a_failing_handler_gets_500(server):
    for path in ("/throw", "/not-a-response"):
        status, _, body = request(server.port, "GET", path)
        assert (status, body) == (500, b"Internal Server Error")
    _, err = server.stop()
    assert "Error: handler failed" in err
    assert "TypeError: Handler must return a Response" in err


def test_the_signal_aborts_when_the_client_leaves(server):
    with socket.create_connection(("127.0.0.1", server.port), timeout=30) as sock:
        sock.sendall(b"GET /wait-for-client HTTP/1.1\r\nHost: h\r\n\r\n")
        time.sleep(0.3)
    assert server.proc.stdout.readline() == "aborted AbortError\n"


def rss_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        return next(int(line.split()[1]) for line in f if line.startswith("VmRSS:"))


def test_a_streamed_reply_to_a_slow_client_holds_little(server):
    conn = http.client.HTTPConnection("127.0.0.1", server.port, timeout=60)
    conn.request("GET", "/endless?mb=100")
    resp = conn.getresponse()
    assert resp.getheader("transfer-encoding") == "chunked"
    start = rss_kib(server.proc.pid)
    received, peak = 0, 0
    while chunk := resp.read(1 << 20):
        received += len(chunk)
        if received % (8 << 20) < (1 << 20):
            time.sleep(0.05)  # a slow reader: the server must not run ahead of it
            peak = max(peak, rss_kib(server.proc.pid))
    conn.close()
    assert received == 100 << 20
    if memory_is_measurable():
        assert peak - start < 32 * 1024, (start, peak)


def test_a_client_that_leaves_mid_stream_cancels_it(server):
    conn = http.client.HTTPConnection("127.0.0.1", server.port, timeout=60)
    conn.request("GET", "/endless")
    resp = conn.getresponse()
    assert len(resp.read(1 << 20)) == 1 << 20
    conn.sock.shutdown(socket.SHUT_RDWR)
    conn.close()
    assert sorted([server.proc.stdout.readline(), server.proc.stdout.readline()]) == [
        "stream aborted\n", "stream cancelled\n"]
    # The server serves on.
    assert request(server.port, "GET", "/endless?mb=1")[2] == b"x" * (1 << 20)


CHECKED_APP = """\
import { Hono } from "hono";
import { cors } from "hono/cors";
import { AutoRouter } from "itty-router";

const app = new Hono();
app.use("*", cors());
app.get("/", (c) => c.text("hello"));
const router = AutoRouter();
router.get("/blob", () => new Response(new Blob(["x"]).stream()));
const server = QV.serve({ port: 0 }, (request) =>
  request.url.endsWith("/blob") ? router.fetch(request) : app.fetch(request));
const form = new FormData();
form.append("a", new File(["b"], "c.txt"));
const text: ReadableStream<string> = new Blob(["x"]).stream().pipeThrough(new TextDecoderStream());
console.log(server.port, text.locked);
"""


def test_a_hono_project_type_checks(frameworks):
    (frameworks / "checked.ts").write_text(CHECKED_APP)
    (frameworks / "tsconfig.json").write_text(
        '{"compilerOptions": {"strict": true, "target": "ES2022", "module": "ESNext",'
        ' "moduleResolution": "bundler", "lib": ["ES2022"], "skipLibCheck": true,'
        ' "noEmit": true}, "files": ["checked.ts"]}\n')
    result = subprocess.run([os.path.abspath(QV_BIN), "check"], cwd=frameworks,
                            capture_output=True, text=True, timeout=300)
    assert (result.returncode, result.stderr) == (0, "")
