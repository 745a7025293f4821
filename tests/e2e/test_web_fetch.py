"""The fetch global against local HTTP and HTTPS servers (a test CA trusted through
SSL_CERT_FILE), and Headers, Request and Response on their own."""
import functools
import http.server
import json
import os
import resource
import ssl
import struct
import subprocess
import threading
import time
import zlib

import pytest

from conftest import MEMORY_UNMEASURABLE, QV_BIN, SANITIZER, memory_is_measurable, run_qv


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    disable_nagle_algorithm = True  # headers and body go out in separate writes

    def handle_any(self):
        length = int(self.headers.get("Content-Length", 0))
        body = self.rfile.read(length) if length else b""
        path, _, query = self.path.partition("?")
        self.server.seen.append((self.command, path))
        if path == "/echo":
            self.reply(200, json.dumps({
                "method": self.command, "query": query, "body": body.decode(),
                "headers": {k.lower(): v for k, v in self.headers.items()},
            }).encode(), [("Content-Type", "application/json"), ("Set-Cookie", "a=1"),
                          ("Set-Cookie", "b=2"), ("X-Multi", "one"), ("X-Multi", "two"),
                          ("X-Latin", "caf\u00e9")])
        elif path.startswith("/redirect/"):  # /redirect/<status>/<hops>
            _, _, status, hops = path.split("/")
            target = "/echo" if hops == "0" else f"/redirect/{status}/{int(hops) - 1}"
            self.reply(int(status), b"moved", [("Location", target)])
        elif path == "/stall":
            self.server.stalled.set()
            self.server.release.wait(30)
            self.reply(200, b"late")
        elif path == "/slow":
            time.sleep(0.3)
            self.reply(200, b"slow body")
        elif path == "/empty":
            self.reply(204, b"")
        elif path == "/credentials":
            self.reply(302, b"moved", [("Location", self.server.base().replace("//", "//u:p@") + "/echo")])
        elif path == "/bomb":  # gzip that expands to more than fetch reads whole
            self.reply(200, gzip_bomb(), [("Content-Encoding", "gzip")])
        elif path == "/huge-length":
            self.send_response(200)
            self.send_header("Content-Length", str(2 ** 31))
            self.end_headers()
            self.wfile.write(b"x" * 1000)
            self.close_connection = True
        elif path == "/endless":
            self.send_response(200)
            self.send_header("Connection", "close")
            self.end_headers()
            self.close_connection = True
            chunk = b"x" * (1 << 20)
            try:
                while True:
                    self.wfile.write(chunk)
            except OSError:
                pass
        elif path == "/parts":  # one chunk, the rest once the test releases it
            self.start_chunked()
            self.write_chunk(b"first")
            self.server.release.wait(30)
            self.server.rest_sent.set()
            self.write_chunk(b"rest")
            self.write_chunk(b"")
        elif path == "/hung-up":  # whether an endless body's reader has hung up
            self.reply(200, json.dumps(self.server.hung_up.wait(10)).encode())
        elif path == "/sent-100mb":  # whether an endless body got 100 MB out
            deadline = time.monotonic() + 3
            while self.server.sent_bytes < 100 << 20 and time.monotonic() < deadline:
                time.sleep(0.05)
            self.reply(200, json.dumps(self.server.sent_bytes >= 100 << 20).encode())
        elif path == "/endless-chunked":
            self.start_chunked()
            self.close_connection = True
            chunk = b"y" * (1 << 16)
            try:
                while True:
                    self.write_chunk(chunk)
                    self.server.sent_bytes += len(chunk)
            except OSError:
                self.server.hung_up.set()
        else:
            self.reply(404, b"not here", [("Content-Type", "text/plain")])

    def start_chunked(self):
        self.send_response(200)
        self.send_header("Transfer-Encoding", "chunked")
        self.end_headers()

    def write_chunk(self, data):
        self.wfile.write(b"%x\r\n%s\r\n" % (len(data), data))

    do_GET = do_POST = do_PUT = do_DELETE = do_PATCH = do_HEAD = handle_any

    def reply(self, status, body, headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def log_message(self, *args):
        pass


@functools.cache
def gzip_bomb():
    """1 GiB and 1 MiB of zeros, gzipped (about a megabyte), made quickly: one
    compressed mebibyte, flushed so that it stands alone, repeated."""
    count, zeros = 1025, bytes(1 << 20)
    packer = zlib.compressobj(9, zlib.DEFLATED, -15)
    block = packer.compress(zeros) + packer.flush(zlib.Z_FULL_FLUSH)
    last = zlib.compressobj(9, zlib.DEFLATED, -15).flush()  # an empty final block
    crc = 0
    for _ in range(count):
        crc = zlib.crc32(zeros, crc)
    header = b"\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff"
    return header + block * count + last + struct.pack("<II", crc, (count << 20) & 0xFFFFFFFF)


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    request_queue_size = 128  # many connections at once

    def __init__(self, tls=None):
        super().__init__(("127.0.0.1", 0), Handler)
        self.context = None
        if tls:
            self.context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            self.context.load_cert_chain(tls["server.pem"], tls["server.key"])
        self.seen = []
        self.stalled = threading.Event()
        self.release = threading.Event()
        self.rest_sent = threading.Event()
        self.hung_up = threading.Event()
        self.sent_bytes = 0

    def get_request(self):
        sock, address = self.socket.accept()
        if self.context is None:
            return sock, address
        return self.context.wrap_socket(sock, server_side=True,
                                        do_handshake_on_connect=False), address

    def handle_error(self, request, client_address):
        pass  # clients that abort on purpose

    def base(self):
        scheme = "https" if self.context else "http"
        return f"{scheme}://127.0.0.1:{self.server_address[1]}"


@pytest.fixture(scope="module", params=["http", "https"])
def server(request, tls_files):
    server = Server(tls_files if request.param == "https" else None)
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    yield server
    server.release.set()
    server.shutdown()
    server.server_close()


@pytest.fixture
def fresh(server, tls_files, monkeypatch):
    """The server with a clean record, and the test CA trusted."""
    server.seen.clear()
    server.stalled.clear()
    server.release.clear()
    server.rest_sent.clear()
    server.hung_up.clear()
    server.sent_bytes = 0
    monkeypatch.setenv("SSL_CERT_FILE", tls_files["ca.pem"])
    for name in ("NO_PROXY", "no_proxy"):
        monkeypatch.setenv(name, "*")
    yield server
    server.release.set()


def run_script(tmp_path, source, base, timeout=60, status=0):
    script = tmp_path / "check.js"
    script.write_text(source)
    result = run_qv("run", str(script), base, cwd=tmp_path, timeout=timeout)
    assert result.returncode == status, result.stderr
    return [json.loads(line) for line in result.stdout.splitlines()]


REQUESTS = r"""
const base = QV.args[0];
const show = (value) => console.log(JSON.stringify(value));
const get = await fetch(`${base}/echo?x=1#fragment`, { headers: { "X-Custom": " v ", Accept: "text/test" } });
const echoed = await get.json();
show([get.status, get.ok, get.statusText, get.url === `${base}/echo?x=1`, get.redirected, get.type,
      echoed.method, echoed.query, echoed.headers["x-custom"], echoed.headers.accept, get.bodyUsed]);
show([get.headers.get("content-type"), get.headers.get("x-multi"), get.headers.getSetCookie(),
      get.headers.get("x-latin").charCodeAt(3)]);
try { get.headers.set("x", "y"); } catch (e) { show(e.name); }
try { await get.text(); } catch (e) { show(e.name); }
const post = await (await fetch(`${base}/echo`, { method: "post", body: JSON.stringify({ a: "é" }),
                                                  headers: { "Content-Type": "application/json" } })).json();
show([post.method, post.body, post.headers["content-type"], post.headers["content-length"]]);
const bytes = await (await fetch(`${base}/echo`, { method: "PUT", body: new Uint8Array([104, 105]) })).json();
show([bytes.method, bytes.body, bytes.headers["content-type"] ?? null]);
const form = await (await fetch(new Request(`${base}/echo`, { method: "PATCH", body: new URLSearchParams({ q: "a b" }) }))).json();
show([form.method, form.body, form.headers["content-type"]]);
const head = await fetch(`${base}/echo`, { method: "HEAD" });
show([head.status, await head.text()]);
const missing = await fetch(`${base}/nowhere`);
show([missing.status, missing.ok, missing.statusText, await missing.text()]);
const empty = await fetch(`${base}/empty`, { method: "DELETE" });
show([empty.status, await empty.arrayBuffer().then((b) => b.byteLength)]);
"""


def test_requests_with_bodies_and_headers(fresh, tmp_path):
    assert run_script(tmp_path, REQUESTS, fresh.base()) == [
        [200, True, "OK", True, False, "basic", "GET", "x=1", "v", "text/test", True],
        ["application/json", "one, two", ["a=1", "b=2"], 0xE9],  # header bytes are Latin-1
        "TypeError",
        "TypeError",
        ["POST", '{"a":"é"}', "application/json", "10"],
        ["PUT", "hi", None],
        ["PATCH", "q=a+b", "application/x-www-form-urlencoded;charset=UTF-8"],
        [200, ""],
        [404, False, "Not Found", "not here"],
        [204, 0],
    ]


REDIRECTS = r"""
const base = QV.args[0];
const show = (value) => console.log(JSON.stringify(value));
const outcome = async (path, init) => {
  try {
    const response = await fetch(`${base}${path}`, init);
    const text = await response.text();
    const echoed = response.status === 200 ? JSON.parse(text) : null;
    return [response.status, response.redirected, response.url.slice(base.length),
            echoed && [echoed.method, echoed.body], response.headers.get("location")];
  } catch (e) {
    return [e.name, e.message, e.cause?.message];
  }
};
show(await outcome("/redirect/302/2"));
show(await outcome("/redirect/302/0", { method: "POST", body: "data" }));
show(await outcome("/redirect/303/0", { method: "PUT", body: "data" }));
show(await outcome("/redirect/307/0", { method: "POST", body: "data" }));
show(await outcome("/redirect/301/19"));
show(await outcome("/redirect/301/20"));
show(await outcome("/redirect/302/0", { redirect: "manual" }));
show(await outcome("/redirect/302/0", { redirect: "error" }));
show(await outcome("/credentials"));
"""


def test_redirects_in_each_mode(fresh, tmp_path):
    assert run_script(tmp_path, REDIRECTS, fresh.base()) == [
        [200, True, "/echo", ["GET", ""], None],
        [200, True, "/echo", ["GET", ""], None],
        [200, True, "/echo", ["GET", ""], None],
        [200, True, "/echo", ["POST", "data"], None],
        [200, True, "/echo", ["GET", ""], None],
        ["TypeError", "fetch failed", "too many redirects"],
        [302, False, "/redirect/302/0", None, "/echo"],
        ["TypeError", "fetch failed", "unexpected redirect"],
        # As node 20's fetch: a redirect to a URL with credentials is a network
        # error ("cross origin not allowed for request mode \"cors\"" there).
        ["TypeError", "fetch failed", "redirect to a URL with credentials"],
    ]
    assert fresh.seen.count(("GET", "/echo")) == 4  # none after the last redirect


FAILURES = r"""
const show = (value) => console.log(JSON.stringify(value));
for (const url of ["http://127.0.0.1:1/", "ftp://127.0.0.1/", "not a url", "http://user:pw@127.0.0.1:1/"]) {
  try { await fetch(url); show("fetched"); } catch (e) { show([e.name, e.message === "fetch failed"]); }
}
"""


def test_failures_reject_with_a_type_error(fresh, tmp_path):
    assert run_script(tmp_path, FAILURES, fresh.base()) == [
        ["TypeError", True], ["TypeError", True], ["TypeError", False], ["TypeError", False],
    ]


def test_a_certificate_from_an_unknown_authority_is_refused(fresh, tmp_path, monkeypatch):
    if not fresh.base().startswith("https"):
        pytest.skip("TLS only")
    monkeypatch.delenv("SSL_CERT_FILE")
    lines = run_script(tmp_path, r"""
try { await fetch(`${QV.args[0]}/echo`); console.log(JSON.stringify("fetched")); }
catch (e) { console.log(JSON.stringify([e.name, e.cause.message.length > 0])); }
""", fresh.base())
    assert lines == [["TypeError", True]]
    assert fresh.seen == []


ABORTS = r"""
const base = QV.args[0];
const show = (value) => console.log(JSON.stringify(value));
const early = new AbortController();
early.abort(new Error("before"));
try { await fetch(`${base}/echo`, { signal: early.signal }); } catch (e) { show(e.message); }
const during = new AbortController();
const pending = fetch(`${base}/stall`, { signal: during.signal });
setTimeout(() => during.abort(), 200);
try { await pending; } catch (e) { show([e.name, e instanceof DOMException]); }
try { await fetch(`${base}/stall`, { signal: AbortSignal.timeout(200) }); } catch (e) { show(e.name); }
// One long-lived signal for many fetches: the settled ones let go of it, the last is aborted.
const shared = new AbortController();
for (let i = 0; i < 3; i++) await (await fetch(`${base}/echo`, { signal: shared.signal })).text();
const last = fetch(`${base}/stall`, { signal: shared.signal });
setTimeout(() => shared.abort(new Error("shared")), 100);
try { await last; } catch (e) { show(e.message); }
"""


def test_abort_before_and_during_a_transfer_and_by_timeout(fresh, tmp_path):
    started = time.monotonic()
    assert run_script(tmp_path, ABORTS, fresh.base(), timeout=30) == [
        "before", ["AbortError", True], "TimeoutError", "shared",
    ]
    assert time.monotonic() - started < 25  # did not wait for the stalled replies
    assert fresh.seen.count(("GET", "/echo")) == 3  # none for the fetch aborted early


def test_many_fetches_in_parallel(fresh, tmp_path):
    lines = run_script(tmp_path, r"""
const base = QV.args[0];
const bodies = await Promise.all(Array.from({ length: 60 }, (_, i) =>
  fetch(`${base}/echo?n=${i}`).then((r) => r.json())));
console.log(JSON.stringify(bodies.every((b, i) => b.query === `n=${i}`)));
""", fresh.base())
    assert lines == [True]


def test_the_session_ends_after_its_last_fetch_settled(fresh, tmp_path):
    lines = run_script(tmp_path, r"""
fetch(`${QV.args[0]}/slow`).then((r) => r.text()).then((t) => console.log(JSON.stringify(t)));
""", fresh.base())
    assert lines == ["slow body"]


OBJECTS = r"""
const show = (value) => console.log(JSON.stringify(value));
const attempt = (fn) => { try { return fn(); } catch (e) { return e.name; } };
const h = new Headers([["B", "2"], ["a", "1"], ["set-cookie", "x"], ["Set-Cookie", "y"], ["b", " 3\t"]]);
show([[...h], h.get("b"), h.has("A"), h.getSetCookie()]);
h.set("b", "4"); h.delete("a");
show([[...h.keys()], new Headers({ k: "v" }).get("k")]);
show(["bad name", "x\ny"].map((n, i) => attempt(() => i ? h.set("x", n) : h.set(n, "v"))));
show(attempt(() => new Headers([["only"]])));
const r = new Request("http://h/p?q#f", { method: "post", body: "abc", headers: { "X-A": "1" } });
show([r.method, r.url, r.headers.get("content-type"), r.redirect, r.signal.aborted, r.bodyUsed]);
const copy = r.clone();
show([await r.text(), r.bodyUsed, await copy.text()]);
show([new Request("http://h/", { method: "patch" }).method, new Request("http://h/", { method: "delete" }).method]);
show(["get", "connect", "bad method"].map((m) => attempt(() => new Request("http://h/", { method: m, body: m === "get" ? "x" : undefined }))));
show([attempt(() => new Request("/relative")), attempt(() => new Request("http://h/", { redirect: "loop" }))]);
const controller = new AbortController();
const linked = new Request(new Request("http://h/", { signal: controller.signal }));
controller.abort();
show(linked.signal.aborted);
const res = new Response("body", { status: 201, statusText: "Made", headers: { "X-R": "1" } });
show([res.status, res.ok, res.statusText, res.headers.get("x-r"), res.headers.get("content-type"), res.type, res.url]);
const j = Response.json({ a: [1] }, { status: 202 });
show([j.status, j.headers.get("content-type"), await j.json()]);
const e = Response.error();
show([e.type, e.status, e.ok, attempt(() => e.headers.set("a", "b"))]);
const red = Response.redirect("http://h/next", 301);
show([red.status, red.headers.get("location"), attempt(() => Response.redirect("http://h/", 200))]);
show([attempt(() => new Response("x", { status: 204 })), attempt(() => new Response(null, { status: 99 })),
      attempt(() => Response.json(undefined))]);
const bin = new Response(new Uint8Array([1, 2, 3]));
show([Array.from(await bin.clone().bytes()), (await bin.arrayBuffer()).byteLength, bin.bodyUsed,
      await new Response(null).text(), attempt(() => bin.clone())]);
show([Object.prototype.toString.call(h), Object.prototype.toString.call(r), Object.prototype.toString.call(res)]);
"""


def test_headers_request_and_response_objects(tmp_path):
    assert run_script(tmp_path, OBJECTS, "") == [
        [[["a", "1"], ["b", "2, 3"], ["set-cookie", "x"], ["set-cookie", "y"]], "2, 3", True, ["x", "y"]],
        [["b", "set-cookie", "set-cookie"], "v"],
        ["TypeError", "TypeError"],
        "TypeError",
        ["POST", "http://h/p?q#f", "text/plain;charset=UTF-8", "follow", False, False],
        ["abc", True, "abc"],
        ["patch", "DELETE"],
        ["TypeError", "TypeError", "TypeError"],
        ["TypeError", "TypeError"],
        True,
        [201, True, "Made", "1", "text/plain;charset=UTF-8", "default", ""],
        [202, "application/json", {"a": [1]}],
        ["error", 0, False, "TypeError"],
        [301, "http://h/next", "RangeError"],
        ["TypeError", "RangeError", "TypeError"],
        [[1, 2, 3], 3, True, "", "TypeError"],
        ["[object Headers]", "[object Request]", "[object Response]"],
    ]


def test_a_request_handler_calls_another_service(fresh, serve):
    script = serve(f"""
const server = QV.listen("127.0.0.1", 0, async (request) => {{
  const upstream = await fetch("{fresh.base()}/echo?from=" + encodeURIComponent(request.path));
  const echoed = await upstream.json();
  return {{ status: upstream.status, body: echoed.method + " " + echoed.query }};
}});
console.log(server.port);
""")
    for path in ("/a", "/b"):
        status, _, body = script.request("GET", path)
        assert (status, body) == (200, f"GET from=%2F{path[1:]}".encode())


FRAMING = r"""
const base = QV.args[0];
const show = (value) => console.log(JSON.stringify(value));
const smuggler = await fetch(`${base}/echo`, { method: "POST", headers: { "content-length": "3" },
                                               body: "abcGET /smuggled HTTP/1.1\r\nHost: x\r\n\r\n" });
show((await smuggler.json()).body.length);
show((await (await fetch(`${base}/echo?next`)).json()).query);
const waiting = await fetch(`${base}/echo`, { headers: { "content-length": "10" }, signal: AbortSignal.timeout(5000) });
show((await waiting.json()).headers["content-length"] ?? null);
const framed = await fetch(`${base}/echo`, { method: "PUT", body: "abcdef", headers: {
  "Transfer-Encoding": "chunked", Host: "elsewhere", Connection: "close", "X-V": "caf\u00e9" } });
const { headers } = await framed.json();
show([headers["content-length"], headers["transfer-encoding"] ?? null, headers.host === new URL(base).host,
      headers.connection ?? null, headers["x-v"]]);
"""


def test_framing_headers_come_from_the_client_not_the_script(fresh, tmp_path):
    """A script's Content-Length beside a real body would smuggle a second
    request onto the pooled connection; one without a body leaves the server
    waiting. Header values go out as the bytes of their ByteString."""
    assert run_script(tmp_path, FRAMING, fresh.base()) == [
        38, "next", None, ["6", None, True, None, "caf\u00e9"],
    ]
    assert ("GET", "/smuggled") not in fresh.seen


BODY_LIMITS = r"""
const base = QV.args[0];
for (const path of QV.args.slice(1)) {
  try { const r = await fetch(`${base}${path}`); console.log(JSON.stringify(["resolved", (await r.arrayBuffer()).byteLength])); }
  catch (e) { console.log(JSON.stringify([e.name, e.message, e.cause?.message])); }
}
"""


def body_limit_outcomes(tmp_path, base, paths, memory=None):
    script = tmp_path / "limits.js"
    script.write_text(BODY_LIMITS)
    limit = (lambda: resource.setrlimit(resource.RLIMIT_AS, (memory, memory))) if memory else None
    result = subprocess.run([os.path.abspath(QV_BIN), "run", str(script), base, *paths],
                            capture_output=True, text=True, timeout=300, preexec_fn=limit)
    assert (result.returncode, result.stderr) == (0, "")
    return [json.loads(line) for line in result.stdout.splitlines()]


def test_response_bodies_have_a_limit(fresh, tmp_path):
    if fresh.base().startswith("https"):
        pytest.skip("the limits do not depend on the transport")
    gzip_bomb()
    too_large = ["TypeError", "fetch failed",
                 "the response body is larger than 1 GiB, the most that fetch reads whole"]
    cases = {"/bomb": too_large, "/huge-length": too_large, "/empty": ["resolved", 0]}
    if SANITIZER:
        # A gigabyte through a sanitized engine takes longer than the time
        # allowed: there only the announced length meets the limit.
        del cases["/bomb"]
    assert body_limit_outcomes(tmp_path, fresh.base(), list(cases)) == list(cases.values())


@pytest.mark.skipif(not memory_is_measurable(), reason=MEMORY_UNMEASURABLE)
def test_running_out_of_memory_for_a_body_rejects_the_fetch(fresh, tmp_path):
    if fresh.base().startswith("https"):
        pytest.skip("the limits do not depend on the transport")
    gzip_bomb()
    out_of_memory = ["TypeError", "fetch failed", "out of memory while reading the response"]
    assert body_limit_outcomes(tmp_path, fresh.base(), ["/endless", "/bomb", "/empty"], memory=768 << 20) == [
        out_of_memory, out_of_memory, ["resolved", 0],
    ]


STREAMED = r"""
const show = (value) => console.log(JSON.stringify(value));
const reader = (await fetch(`${QV.args[0]}/parts`)).body.getReader();
const decoder = new TextDecoder();
show(decoder.decode((await reader.read()).value));
let rest = "";
for (let part; !(part = await reader.read()).done;) rest += decoder.decode(part.value);
show(rest);
"""


def test_the_body_arrives_while_the_server_is_still_sending(fresh, tmp_path):
    script = tmp_path / "streamed.js"
    script.write_text(STREAMED)
    with subprocess.Popen([os.path.abspath(QV_BIN), "run", str(script), fresh.base()],
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True) as child:
        first = child.stdout.readline()
        rest_was_sent = fresh.rest_sent.is_set()
        fresh.release.set()
        remaining, errors = child.communicate(timeout=60)
    assert (json.loads(first), rest_was_sent) == ("first", False)
    assert ([json.loads(line) for line in remaining.splitlines()], child.returncode, errors) == (["rest"], 0, "")


# Endless bodies: read in part then cancelled or aborted, or never read: the
# transfer then pauses (the server cannot get 100 MB out) and does not keep
# the program running.
ENDLESS = r"""
const show = (value) => console.log(JSON.stringify(value));
const [base, how] = QV.args;
const controller = new AbortController();
const response = await fetch(`${base}/endless-chunked`, { signal: controller.signal });
if (how === "unread") {
  show([response.status, await (await fetch(`${base}/sent-100mb`)).json()]);
} else {
  const reader = response.body.getReader();
  let total = 0;
  while (total < (how === "cancel" ? 50e6 : 1)) total += (await reader.read()).value.length;
  if (how === "cancel") {
    await reader.cancel();
    show(total >= 50e6);
  } else {
    controller.abort(new Error("enough"));
    try { for (;;) await reader.read(); } catch (e) { show(e.message); }
  }
  show(await (await fetch(`${base}/hung-up`)).json());
}
"""


@pytest.mark.parametrize("how, printed", [
    ("cancel", [True, True]), ("abort", ["enough", True]), ("unread", [[200, False]]),
])
def test_an_endless_body_is_held_back_and_stopped(fresh, tmp_path, how, printed):
    script = tmp_path / "endless.js"
    script.write_text(ENDLESS)
    result = subprocess.run(["/usr/bin/time", "-f", "%M", os.path.abspath(QV_BIN), "run", str(script),
                             fresh.base(), how], capture_output=True, text=True, timeout=120)
    *errors, peak_kib = result.stderr.splitlines()
    assert (result.returncode, errors) == (0, [])
    assert [json.loads(line) for line in result.stdout.splitlines()] == printed
    if memory_is_measurable():
        assert int(peak_kib) < 200 << 10  # a bounded amount of the body is held, not all that was read
