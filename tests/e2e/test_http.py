"""QV.listen: request objects, reply rules, host replies, time-outs and load."""
import asyncio
import json
import os
import socket
import threading
import time

from conftest import run_qv

TYPE_ERROR = "TypeError: Handler must return an HTTP response (use text or json)"

# Replies by path; /echo answers with the request object itself.
ROUTER = r"""
const replies = {
  "/echo": (req) => ({ status: 200, headers: { "content-type": "application/json" }, body: JSON.stringify(req) }),
  "/size": (req) => ({ status: 200, body: String(req.body.length) }),
  "/status199": () => ({ status: 199, body: "x" }),
  "/status600": () => ({ status: 600, body: "x" }),
  "/numberbody": () => ({ status: 200, body: 5 }),
  "/null": () => null,
  "/nothing": () => {},
  "/throws": () => { throw new Error("boom"); },
  "/headers": () => ({ status: 202, headers: { "content-type": "text/x-mine", "x-custom-HEADER": "v", "with space": "s" }, body: "b" }),
  "/html": () => ({ status: 200, body: "<html><body>hi</body></html>" }),
  "/empty": () => ({ status: 200 }),
  "/surrogate": () => ({ status: 200, body: "\u{1F600}".slice(0, 1) + "|" + "\u{1F600}" }),
  "/nocontent": () => ({ status: 204, body: "dropped" }),
  "/close": () => { server.close(); server.close(); return { status: 200, body: "closed" }; },
};
const server = QV.listen("127.0.0.1", 0, async (req) => replies[req.path](req));
console.log(server.port);
"""


def header(headers, name):
    return [v for k, v in headers if k == name]


def assert_plain(status, headers, body, want_status, message):
    assert status == want_status
    assert header(headers, "Content-Type") == ["text/plain; charset=utf-8"]
    assert header(headers, "X-Content-Type-Options") == ["nosniff"]
    assert body == (message + "\n").encode()


def test_request_object_shape(serve):
    script = serve(ROUTER)
    status, _, body = script.request(
        "GET", "/echo?a=1&a=2&b&bad=%zz&x;y=1&sp=a+b%21&=e",
        headers={"X-Multi": "one, two", "User-Agent": "t", "Accept-Encoding": "x"})
    assert status == 200
    text = body.decode()
    assert text.startswith('{"body":"","headers":{"accept-encoding":["x"],')
    request = json.loads(text)
    assert list(request) == ["body", "headers", "method", "path", "query"]
    assert "host" not in request["headers"]
    assert request["headers"]["x-multi"] == ["one, two"]
    assert request["method"] == "GET"
    assert request["path"] == "/echo"
    assert request["query"] == {"": ["e"], "a": ["1", "2"], "b": [""], "sp": ["a b!"]}
    assert list(request["query"]) == sorted(request["query"])

    status, _, body = script.request("POST", "/echo", body=b"\xff ok \xc3\xa9",
                                     headers={"x-one": "1"})
    request = json.loads(body)
    assert request["body"] == "\ufffd ok \u00e9"
    assert request["query"] == {}
    assert request["method"] == "POST"


def test_repeated_headers_and_escaped_path(serve):
    script = serve(ROUTER.replace('"/echo"', '"/a%20b/./c"'))
    with socket.create_connection(("127.0.0.1", script.port), timeout=30) as sock:
        sock.sendall(b"GET /a%20b/./c HTTP/1.1\r\nHost: x\r\nX-M: 1\r\nx-m: 2\r\n"
                     b"Connection: close\r\n\r\n")
        data = b""
        while chunk := sock.recv(65536):
            data += chunk
    body = data.split(b"\r\n\r\n", 1)[1]
    payload = body.split(b"\r\n")[1]  # one chunk
    request = json.loads(payload)
    assert request["path"] == "/a%20b/./c"
    assert request["headers"]["x-m"] == ["1", "2"]


def test_lone_surrogate_in_a_reply_becomes_a_replacement_character(serve):
    script = serve(ROUTER)
    status, _, body = script.request("GET", "/surrogate")
    assert (status, body.decode()) == (200, "\ufffd|\U0001F600")


def test_body_limit(serve):
    script = serve(ROUTER)
    status, _, body = script.request("POST", "/size", body=b"x" * 1048576)
    assert (status, body) == (200, b"1048576")
    status, headers, body = script.request("POST", "/size", body=b"x" * 1048577)
    assert_plain(status, headers, body, 413, "Request body too large")


def test_invalid_replies_are_500_with_the_error_on_stderr(serve):
    script = serve(ROUTER)
    for path in ["/status199", "/status600", "/numberbody", "/null", "/nothing"]:
        status, headers, body = script.request("GET", path)
        assert (status, body) == (500, b"Internal Server Error"), path
        assert header(headers, "Content-Type") == ["text/plain; charset=utf-8"]
    status, _, body = script.request("GET", "/throws")
    assert (status, body) == (500, b"Internal Server Error")
    script.request("GET", "/close")
    code, _, err = script.finish()
    assert code == 0
    assert err.count(TYPE_ERROR) == 5
    assert "Error: boom" in err


def test_reply_headers_sniffing_and_bodiless_replies(serve):
    script = serve(ROUTER)
    status, headers, body = script.request("GET", "/headers")
    assert (status, body) == (202, b"b")
    assert header(headers, "Content-Type") == ["text/x-mine"]
    assert header(headers, "X-Custom-Header") == ["v"]
    assert "with space" not in [k for k, _ in headers]  # not a valid header name
    assert len(header(headers, "Date")) == 1
    assert header(headers, "Transfer-Encoding") == ["chunked"]
    assert header(headers, "Content-Length") == []

    status, headers, body = script.request("GET", "/html")
    assert header(headers, "Content-Type") == ["text/html; charset=utf-8"]
    status, headers, body = script.request("GET", "/empty")
    assert (status, body, header(headers, "Content-Type")) == (200, b"", [])
    status, headers, body = script.request("GET", "/nocontent")
    assert (status, body) == (204, b"")
    assert header(headers, "Transfer-Encoding") == []

    # HEAD reaches the script like any other method and gets no body.
    conn = script.connection()
    conn.request("HEAD", "/html")
    resp = conn.getresponse()
    assert resp.status == 200 and resp.read() == b""
    assert resp.getheader("Content-Type") == "text/html; charset=utf-8"
    conn.request("GET", "/empty")  # the connection stays usable
    assert conn.getresponse().status == 200
    conn.close()

    # An empty chunked body is the last chunk alone: the next reply follows it.
    with socket.create_connection(("127.0.0.1", script.port), timeout=30) as sock:
        sock.sendall(b"GET /empty HTTP/1.1\r\nHost: x\r\n\r\n"
                     b"GET /empty HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")
        data = b""
        while chunk := sock.recv(65536):
            data += chunk
    replies = data.split(b"HTTP/1.1 200 OK\r\n")[1:]
    assert len(replies) == 2
    assert all(reply.split(b"\r\n\r\n", 1)[1] == b"0\r\n\r\n" for reply in replies), data


def test_close_twice_ends_the_script(serve):
    script = serve(ROUTER)
    status, _, body = script.request("GET", "/close")
    assert (status, body) == (200, b"closed")
    assert script.finish(timeout=10) == (0, "", "")


def test_kept_alive_connection_after_close_gets_500(serve):
    script = serve(ROUTER + "setTimeout(() => {}, 1500);\n")
    conn = script.connection()
    conn.request("GET", "/close")
    assert conn.getresponse().read() == b"closed"
    conn.request("GET", "/echo")
    resp = conn.getresponse()
    assert (resp.status, resp.read()) == (500, b"Internal Server Error")
    conn.close()
    code, _, err = script.finish()
    assert code == 0
    assert "TypeError: no request handler: the server of this connection (listener 1) is closed\n" in err


def test_listen_arguments_and_errors(tmp_path):
    script = tmp_path / "listen.js"
    script.write_text(r"""
const bad = [["h", 1.5, () => {}], [1, 0, () => {}], ["", 70000, () => {}], ["", -1, () => {}],
             ["x", 0, 5], ["x", "80", () => {}]];
for (const args of bad) {
  try { QV.listen(...args); console.log("listened"); }
  catch (e) { console.log(e.name + ": " + e.message); }
}
const first = QV.listen("", 0, () => ({ status: 200 }));
try { QV.listen("127.0.0.1", first.port, () => {}); }
catch (e) { console.log(e.constructor === Error, e.message); }
const v6 = (() => { try { return QV.listen("::1", 0, () => ({ status: 200 })); } catch { return null; } })();
console.log(typeof first.port, first.port > 0);
first.close();
v6?.close();
""")
    result = run_qv("run", str(script))
    assert result.returncode == 0, result.stderr
    lines = result.stdout.splitlines()
    assert lines[:6] == ["TypeError: Expected a hostname, TCP port and request handler"] * 6
    assert lines[6].startswith("true listen tcp 127.0.0.1:")
    assert lines[6].endswith(": bind: Address already in use")
    assert lines[7] == "number true"


def test_a_host_name_with_a_control_character_names_no_host(tmp_path):
    """The resolver would read "127.0.0.1\\0x" only up to the NUL and listen on 127.0.0.1."""
    script = tmp_path / "listen.js"
    script.write_text(r"""
for (const host of ["127.0.0.1\0x", "127.0.0.1\t", "localhost\x7f"]) {
  try { QV.listen(host, 0, () => {}).close(); console.log("listened"); }
  catch (e) { console.log(e.constructor === Error, JSON.stringify(e.message)); }
}
""")
    result = run_qv("run", str(script))
    assert (result.returncode, result.stderr) == (0, "")
    assert result.stdout.splitlines() == [
        f'true "listen tcp {host}:0: lookup {host}: Host not found (authoritative)"'
        for host in ("127.0.0.1\\u0000x", "127.0.0.1\\t", "localhost\x7f")]


def test_time_outs_and_departed_clients(serve):
    """Slow cases side by side: a late handler, a slow header, a departed client."""
    script = serve(r"""
// /hang never answers: only its client's departure lets the script end.
const server = QV.listen("127.0.0.1", 0, (req) => new Promise((resolve) => {
  if (req.path === "/late") setTimeout(() => resolve({ status: 200, body: "late" }), 31000);
}));
console.log(server.port);
setTimeout(() => { server.close(); }, 33000);
""")
    results = {}

    def late_reply():
        start = time.monotonic()
        results["late"] = script.request("GET", "/late")
        results["late_after"] = time.monotonic() - start

    def slow_header():
        with socket.create_connection(("127.0.0.1", script.port), timeout=20) as sock:
            start = time.monotonic()
            received = b""
            try:
                for byte in b"GET /x HTTP/1.1\r\nHost: x\r\nX-Slow: aaaaaaaaaaaaaa\r\n\r\n":
                    sock.sendall(bytes([byte]))
                    time.sleep(1)
            except OSError:
                pass
            try:
                received = sock.recv(100)
            except OSError:
                pass
            results["slow"] = (time.monotonic() - start, received)

    def departing_client():
        # Gone while the script works on the request, and gone mid-body.
        with socket.create_connection(("127.0.0.1", script.port)) as sock:
            sock.sendall(b"GET /hang HTTP/1.1\r\nHost: x\r\n\r\n")
        with socket.create_connection(("127.0.0.1", script.port)) as sock:
            sock.sendall(b"POST /hang HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\nabc")

    threads = [threading.Thread(target=f) for f in (late_reply, slow_header, departing_client)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    status, headers, body = results["late"]
    assert_plain(status, headers, body, 504, "Request timed out")
    assert 29 < results["late_after"] < 33
    elapsed, received = results["slow"]
    assert received == b""
    assert 4 < elapsed < 10
    code, out, err = script.finish(timeout=20)
    assert (code, out, err) == (0, "", "")


def test_thousand_kept_alive_connections(serve):
    script = serve(r"""
const server = QV.listen("127.0.0.1", 0, (req) => ({ status: 200, body: req.path }));
console.log(server.port);
""")

    async def client(i):
        reader, writer = await asyncio.open_connection("127.0.0.1", script.port)
        bodies = []
        for round_ in range(2):
            writer.write(f"GET /{i}/{round_} HTTP/1.1\r\nHost: x\r\n\r\n".encode())
            await writer.drain()
            head = await reader.readuntil(b"\r\n\r\n")
            assert head.startswith(b"HTTP/1.1 200 OK\r\n")
            size = int(await reader.readuntil(b"\r\n"), 16)
            bodies.append((await reader.readexactly(size + 2))[:-2])
            assert await reader.readexactly(5) == b"0\r\n\r\n"
            if round_ == 0:
                await asyncio.sleep(0.5)  # every connection sits idle at once
                threads.add(len(os.listdir(f"/proc/{script.proc.pid}/task")))
        writer.close()
        return bodies

    async def main():
        return await asyncio.gather(*(client(i) for i in range(1000)))

    threads = set()
    results = asyncio.run(asyncio.wait_for(main(), 120))
    assert results == [[f"/{i}/0".encode(), f"/{i}/1".encode()] for i in range(1000)]
    # Idle connections cost no threads: the engine thread and a few for I/O.
    assert max(threads) <= 8


def test_session_end_answers_waiting_requests_with_503(serve):
    script = serve(r"""
const server = QV.listen("127.0.0.1", 0, () => new Promise(() => {}));
console.log(server.port);
setTimeout(() => { throw new Error("stop"); }, 1500);
""")
    status, headers, body = script.request("GET", "/")
    assert_plain(status, headers, body, 503, "Service unavailable")
    code, _, err = script.finish()
    assert code == 1
    assert "Error: stop" in err


def test_reply_objects_read_as_their_json_text_says(serve):
    """Getters, toJSON, repeated members in other cases, non-plain members and a
    replaced JSON.stringify all give what the reply's JSON text gives."""
    script = serve(r"""
const replies = {
  "/plain": () => ({ status: 201, headers: { "x-a": "1", "X-B": null, u: undefined }, body: "hi" }),
  "/getter": () => ({ get status() { return 202; }, body: "g" }),
  "/tojson": () => ({ status: 200, body: "x", toJSON() { return { status: 203, body: "t" }; } }),
  "/inherited": () => { Object.prototype.toJSON = () => ({ status: 203, body: "p" }); return { status: 200 }; },
  "/bigint": () => ({ status: 200, body: "x", n: 1n }),
  "/class": () => new (class { constructor() { this.status = 200; this.body = "c"; } })(),
  "/float": () => ({ status: 200.5, body: "f" }),
  "/later": () => ({ status: 500, Status: 205, body: "l", Body: null, headers: { a: "1" }, Headers: { b: "2" } }),
  "/nested": () => ({ status: 200, body: "n", extra: { deep: [1, 2] } }),
  "/replaced": () => { JSON.stringify = () => '{"status":206,"body":"r"}'; return { status: 200, body: "x" }; },
};
const server = QV.listen("127.0.0.1", 0, (req) => {
  if (req.path === "/inherited-end") { delete Object.prototype.toJSON; return { status: 200 }; }
  return replies[req.path]();
});
console.log(server.port);
setTimeout(() => server.close(), 20000);
""")
    cases = [("/plain", 201, b"hi"), ("/getter", 202, b"g"), ("/tojson", 203, b"t"),
             ("/inherited", 203, b"p"), ("/inherited-end", 200, b""),
             ("/bigint", 500, b"Internal Server Error"), ("/class", 200, b"c"),
             ("/float", 500, b"Internal Server Error"), ("/later", 205, b"l"),
             ("/nested", 200, b"n"), ("/replaced", 206, b"r")]
    for path, want_status, want_body in cases:
        status, headers, body = script.request("GET", path)
        assert (status, body) == (want_status, want_body), path
        if path == "/plain":
            assert header(headers, "X-A") == ["1"] and header(headers, "X-B") == [""]
        if path == "/later":
            assert header(headers, "A") == ["1"] and header(headers, "B") == ["2"]


def test_a_handlers_result_is_read_as_if_awaited(serve):
    """A reply is read after the jobs the handler queued, a thenable is followed,
    a "then" getter runs once, and output keeps its order either way."""
    script = serve(r"""
const replies = {
  "/job": () => { const r = { status: 200, body: "a" }; Promise.resolve().then(() => { r.status = 207; console.log("job"); }); return r; },
  "/thenable": () => ({ status: 200, then(resolve) { console.log("then"); resolve({ status: 201, body: "t" }); } }),
  "/then-data": () => ({ status: 202, body: "d", then: 1 }),
  "/then-getter": () => {
    Object.defineProperty(Object.prototype, "then", { get() { console.log("getter"); }, configurable: true });
    return { status: 203, body: "g" };
  },
  "/then-getter-end": () => { delete Object.prototype.then; return { status: 200, body: "e" }; },
  "/tojson": () => {
    Promise.resolve().then(() => console.log("job before toJSON"));
    return { toJSON() { console.log("toJSON"); return { status: 204 }; } };
  },
  "/plain": () => { console.log("plain"); return { status: 200, body: "p" }; },
  "/close": () => { server.close(); return { status: 200 }; },
};
const server = QV.listen("127.0.0.1", 0, (req) => replies[req.path]());
console.log(server.port);
""")
    cases = [("/job", 207, b"a"), ("/thenable", 201, b"t"), ("/then-data", 202, b"d"),
             ("/then-getter", 203, b"g"), ("/then-getter-end", 200, b"e"), ("/tojson", 204, b""),
             ("/plain", 200, b"p"), ("/close", 200, b"")]
    for path, want_status, want_body in cases:
        status, _, body = script.request("GET", path)
        assert (status, body) == (want_status, want_body), path
    code, out, err = script.finish()
    assert (code, err) == (0, "")
    assert out.split() == ["job", "then", "getter", "job", "before", "toJSON", "toJSON", "plain"]


def raw_exchange(port, request):
    """Sends request bytes on a fresh connection; returns all the server wrote."""
    with socket.create_connection(("127.0.0.1", port), timeout=30) as sock:
        sock.sendall(request)
        data = b""
        try:
            while chunk := sock.recv(65536):
                data += chunk
        except ConnectionResetError:
            pass
    return data


def test_header_fields_too_long_for_the_field_table(serve):
    """A name or value over 65,533 bytes fits no field of the HTTP library: a
    request that has one is refused, a reply that has one is the handler's fault."""
    script = serve(r"""
const server = QV.listen("127.0.0.1", 0, (req) => {
  const size = Number(req.path.slice(2));
  if (req.path.startsWith("/v")) return { status: 200, headers: { "x-a": "a".repeat(size) }, body: "v" };
  if (req.path.startsWith("/n")) return { status: 200, headers: { ["x".repeat(size)]: "a" }, body: "n" };
  if (req.path === "/async") return Promise.resolve({ status: 200, headers: { "x-a": "a".repeat(70000) } });
  if (req.path === "/close") server.close();
  return { status: 200, body: "ok" };
});
console.log(server.port);
""")
    long = b"a" * 70000
    for request in [b"GET / HTTP/1.1\r\nHost: x\r\nX-A: " + long + b"\r\n\r\n",
                    b"GET / HTTP/1.1\r\nHost: x\r\nX" + long + b": 1\r\n\r\n"]:
        data = raw_exchange(script.port, request)
        assert data.startswith(b"HTTP/1.1 431 Request Header Fields Too Large\r\n"), data[:80]
    # The same in the trailer of a chunked body: an invalid body.
    data = raw_exchange(script.port, b"POST / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"
                                     b"1\r\nz\r\n0\r\nX-T: " + long + b"\r\n\r\n")
    assert data.startswith(b"HTTP/1.1 400 Bad Request\r\n"), data[:80]
    assert data.endswith(b"Invalid request body\n")

    # Replies: the longest that fits is sent, one byte more is a 500.
    for path, line in [(b"/v65533", b"\r\nX-A: " + b"a" * 65533 + b"\r\n"),
                       (b"/n65533", b"\r\n" + b"X" + b"x" * 65532 + b": a\r\n")]:
        data = raw_exchange(script.port, b"GET " + path + b" HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")
        assert data.startswith(b"HTTP/1.1 200 OK\r\n") and line in data, data[:80]
    for path in ["/v65534", "/n65534", "/async"]:
        status, _, body = script.request("GET", path)
        assert (status, body) == (500, b"Internal Server Error"), path
    assert script.request("GET", "/close")[2] == b"ok"
    code, _, err = script.finish()
    assert code == 0
    assert err.count(TYPE_ERROR) == 3


def test_a_handler_that_throws_a_hostile_value_gets_500_and_the_server_serves_on(serve):
    """Printing the thrown value throws at every step; a placeholder is printed."""
    script = serve(r"""
const hostile = new Proxy({}, { get() { throw 1; }, getPrototypeOf() { throw 1; } });
const server = QV.listen("127.0.0.1", 0, (req) => {
  if (req.path === "/throw") throw hostile;
  if (req.path === "/reject") return Promise.reject(hostile);
  if (req.path === "/close") server.close();
  return { status: 200, body: "ok" };
});
console.log(server.port);
""")
    for path in ["/throw", "/reject"]:
        assert script.request("GET", path)[::2] == (500, b"Internal Server Error"), path
    assert script.request("GET", "/close")[::2] == (200, b"ok")
    code, _, err = script.finish()
    assert (code, err) == (0, "[value that cannot be printed]\n" * 2)


def test_the_reply_length_is_the_bodys_own(serve):
    """A script's Content-Length that disagrees with the body is not sent: the
    next request on the connection is read where the body really ends."""
    script = serve(r"""
const server = QV.listen("127.0.0.1", 0, (req) => {
  if (req.path === "/close") server.close();
  return { status: 200, headers: { "content-length": req.query.length[0] }, body: "hello world" };
});
console.log(server.port);
""")
    conn = script.connection()
    for length in ["2", "-1", "11", "99"]:
        conn.request("GET", f"/?length={length}")
        resp = conn.getresponse()
        assert (resp.getheader("Content-Length"), resp.read()) == ("11", b"hello world"), length
    conn.request("GET", "/close?length=2")
    assert conn.getresponse().read() == b"hello world"
    conn.close()
    assert script.finish()[0] == 0
