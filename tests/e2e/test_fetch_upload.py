"""fetch with a ReadableStream request body: the body goes out in chunked
transfer encoding as the stream yields it, held back while the connection is
slower than the stream."""
import http.server
import json
import os
import shutil
import subprocess
import threading

import pytest

from conftest import QV_BIN, memory_is_measurable


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def chunks(self):
        """The parts of a chunked request body as they arrive."""
        while True:
            line = self.rfile.readline()
            if not line:  # the client has gone
                return
            size = int(line.split(b";")[0], 16)
            if size == 0:
                while self.rfile.readline() not in (b"\r\n", b""):
                    pass
                return
            yield self.rfile.read(size)
            self.rfile.readline()

    def do_POST(self):
        if self.path.startswith("/redirect/"):
            # Read whole first, so that the client is never cut off mid-body.
            sum(len(part) for part in self.chunks())
            self.send_response(int(self.path.rsplit("/", 1)[1]))
            self.send_header("Location", "/echo")
            self.send_header("Content-Length", "0")
            self.end_headers()
        elif self.path == "/upload":
            parts = []
            for part in self.chunks():
                parts.append(part.decode())
                self.server.first_part.set()
            self.reply({"framing": self.headers.get("Transfer-Encoding"), "parts": "".join(parts)})
        elif self.path == "/count":
            self.reply(sum(len(part) for part in self.chunks()))

    do_PUT = do_POST

    def do_GET(self):
        if self.path == "/first-part-seen":
            self.reply(self.server.first_part.wait(10))
        elif self.path == "/echo":
            self.reply({"method": "GET", "framing": self.headers.get("Transfer-Encoding")})

    def reply(self, value):
        body = json.dumps(value).encode()
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


@pytest.fixture
def server():
    httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    httpd.first_part = threading.Event()
    thread = threading.Thread(target=httpd.serve_forever, daemon=True)
    thread.start()
    yield f"http://127.0.0.1:{httpd.server_address[1]}"
    httpd.shutdown()
    httpd.server_close()


def run_script(tmp_path, source, *args, timed=False):
    script = tmp_path / "upload.js"
    script.write_text(source)
    command = [os.path.abspath(QV_BIN), "run", str(script), *args]
    if timed:
        command = ["/usr/bin/time", "-f", "%M", *command]
    return subprocess.run(command, capture_output=True, text=True, timeout=120)


# The stream's second part waits until the server has seen the first: a body
# read whole before it is sent would never get there.
IN_STEP = r"""
const [base] = QV.args;
const encoder = new TextEncoder();
let step = 0;
const body = new ReadableStream({
  async pull(controller) {
    step += 1;
    if (step === 1) controller.enqueue(encoder.encode("first,"));
    else if (step === 2) controller.enqueue(encoder.encode("seen:" + await (await fetch(`${base}/first-part-seen`)).text()));
    else controller.close();
  },
});
const response = await fetch(`${base}/upload`, { method: "PUT", body, duplex: "half" });
console.log(JSON.stringify(await response.json()));
"""


def test_the_server_sees_a_body_stream_as_it_is_made(server, tmp_path):
    result = run_script(tmp_path, IN_STEP, server)
    assert (result.returncode, result.stderr) == (0, "")
    assert json.loads(result.stdout) == {"framing": "chunked", "parts": "first,seen:true"}


# Node 20 (`node x.mjs` against a node:http server) prints the same lines for
# these requests: duplex is required for a body stream and "half" is its one
# value; a body stream that fails rejects the fetch with "fetch failed" and
# the stream's error as the cause (deno 2.9.6 rejects the same way).
REFUSED = r"""
const [base] = QV.args;
const stream = () => new ReadableStream({ pull(c) { c.enqueue(new Uint8Array([65])); } });
const attempt = async (what) => {
  try { await what(); console.log("resolved"); } catch (e) { console.log(`${e.name} ${e.cause?.message ?? ""}`); }
};
await attempt(() => new Request(base, { method: "POST", body: stream() }));
await attempt(() => new Request(base, { method: "POST", body: stream(), duplex: "full" }));
await attempt(() => new Request(base, { method: "POST", body: "text", duplex: "half" }));
let sent = 0;
const failing = new ReadableStream({
  pull(c) { if (sent++ < 3) c.enqueue(new Uint8Array(1000)); else c.error(new Error("stream broke")); },
});
await attempt(() => fetch(`${base}/upload`, { method: "POST", body: failing, duplex: "half" }));
await attempt(() => fetch(`${base}/upload`, { method: "POST", body: stream(), duplex: "half", signal: AbortSignal.timeout(300) }));
"""


def test_a_body_stream_needs_half_duplex_and_its_failure_fails_the_fetch(server, tmp_path):
    result = run_script(tmp_path, REFUSED, server)
    assert (result.returncode, result.stderr) == (0, "")
    assert result.stdout.splitlines() == [
        "TypeError ", "TypeError ", "resolved", "TypeError stream broke", "TimeoutError ",
    ]


# 160 MiB made in 64 KiB parts: what waits for the connection stays small.
LARGE = r"""
const [base] = QV.args;
const part = new Uint8Array(65536).fill(120);
let left = 2560;
const body = new ReadableStream({
  pull(controller) {
    if (left-- === 0) return controller.close();
    controller.enqueue(part.slice());
  },
});
console.log(await (await fetch(`${base}/count`, { method: "POST", body, duplex: "half" })).text());
"""


def test_a_large_body_stream_is_sent_in_bounded_memory(server, tmp_path):
    measured = memory_is_measurable()
    result = run_script(tmp_path, LARGE, server, timed=measured)
    errors = result.stderr.splitlines()
    peak_kib = errors.pop() if measured else None
    assert (result.returncode, errors, result.stdout) == (0, [], f"{2560 * 65536}\n")
    if measured:
        assert int(peak_kib) < 96 << 10, peak_kib


# A redirect of a request whose body was a stream fails the fetch, as the
# stream was used up by the first request, unless it is a 303: that one turns
# the request into a GET without a body and is followed. 301 and 302 fail even
# for a POST, which they would turn into a GET as well. Node 20's fetch is the
# oracle (its output is these lines); it runs the same script when present.
REDIRECTED = r"""
const base = globalThis.QV ? QV.args[0] : process.argv[2];
const stream = () => new ReadableStream({
  pull(c) { c.enqueue(new TextEncoder().encode("part")); c.close(); },
});
for (const [method, status] of [
  ["POST", 301], ["POST", 302], ["POST", 303], ["PUT", 303], ["POST", 307], ["POST", 308], ["PUT", 301],
]) {
  try {
    const response = await fetch(`${base}/redirect/${status}`, { method, body: stream(), duplex: "half" });
    console.log(method, status, response.status, response.redirected, JSON.stringify(await response.json()));
  } catch (e) {
    console.log(method, status, e.name, e.message);
  }
}
"""

REDIRECTED_LINES = [
    "POST 301 TypeError fetch failed",
    "POST 302 TypeError fetch failed",
    'POST 303 200 true {"method":"GET","framing":null}',
    'PUT 303 200 true {"method":"GET","framing":null}',
    "POST 307 TypeError fetch failed",
    "POST 308 TypeError fetch failed",
    "PUT 301 TypeError fetch failed",
]


def test_a_redirect_that_would_resend_a_body_stream_fails(server, tmp_path):
    result = run_script(tmp_path, REDIRECTED, server)
    assert (result.returncode, result.stderr) == (0, "")
    assert result.stdout.splitlines() == REDIRECTED_LINES
    node = shutil.which("node")
    if node is not None:
        script = tmp_path / "redirected.mjs"
        script.write_text(REDIRECTED)
        peer = subprocess.run([node, str(script), server], capture_output=True, text=True, timeout=60)
        assert peer.stdout.splitlines() == REDIRECTED_LINES
