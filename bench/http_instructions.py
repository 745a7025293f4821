#!/usr/bin/env python3
"""Instructions per request of qv's HTTP serving, counted by callgrind, so
independent of the machine's load: the handlers of bench/http.sh ("hello"
and the 2 KB JSON body) under QV.listen ("qv") and QV.serve ("qv-web"). Each
count is the difference between a run of N+10 and one of 10 requests on one
kept-alive connection, divided by N, so start-up and shutdown cancel out.

Usage: bench/http_instructions.py [N]   (default 1000)
Environment: QV_BIN (default build/qv).
"""
import json
import os
import re
import signal
import socket
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
QV = os.environ.get("QV_BIN") or os.path.join(ROOT, "build", "qv")

# The same servers as bench/http.sh's qv rows.
SERVERS = {name: open(os.path.join(ROOT, "bench", "http_servers", name + ".js")).read()
           for name in ("qv", "qv-web")}

ITEMS = [{"name": f"item{i}", "value": i, "tags": ["a", "b"]} for i in range(40)]
BODY = json.dumps({"items": ITEMS}, separators=(",", ":")).encode()
REQUESTS = {
    "hello": b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
    "json": b"POST /json HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
    + b"Content-Length: %d\r\n\r\n" % len(BODY) + BODY,
}


def read_reply(stream):
    """The body of one reply, framed by Content-Length or chunked."""
    status = stream.readline()
    if not status.startswith(b"HTTP/1.1 200"):
        raise SystemExit(f"unexpected reply: {status!r}")
    length, chunked = 0, False
    while (line := stream.readline()) not in (b"\r\n", b""):
        name, _, value = line.partition(b":")
        if name.lower() == b"content-length":
            length = int(value)
        elif name.lower() == b"transfer-encoding":
            chunked = True
    if not chunked:
        return stream.read(length)
    body = b""
    while (size := int(stream.readline().split(b";")[0], 16)) > 0:
        body += stream.read(size)
        stream.readline()
    stream.readline()
    return body


def instructions(script, request, count, scratch):
    """Instructions of a qv process serving count requests, from start to exit."""
    out = os.path.join(scratch, "callgrind.out")
    server = subprocess.Popen(
        ["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}", QV, "run", script],
        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    port = int(server.stdout.readline())
    with socket.create_connection(("127.0.0.1", port)) as connection:
        stream = connection.makefile("rb")
        for _ in range(count):
            connection.sendall(request)
            read_reply(stream)
    server.send_signal(signal.SIGINT)
    server.wait(timeout=120)
    with open(out) as text:
        return int(re.search(r"^(?:summary|totals): (\d+)", text.read(), re.M).group(1))


def main():
    n = int(sys.argv[1]) if len(sys.argv) > 1 else 1000
    with tempfile.TemporaryDirectory(prefix="qv-bench-instructions-") as scratch:
        for name, source in SERVERS.items():
            script = os.path.join(scratch, f"{name}.js")
            with open(script, "w") as file:
                file.write(source)
            for kind, request in REQUESTS.items():
                few = instructions(script, request, 10, scratch)
                many = instructions(script, request, n + 10, scratch)
                print(f"{name:7} {kind:6} {(many - few) / n / 1000:8.1f}k instructions per request")


if __name__ == "__main__":
    main()
