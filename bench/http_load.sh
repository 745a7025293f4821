#!/usr/bin/env bash
# The HTTP host under hostile and heavy load, on 127.0.0.1 only, each part
# bounded in time:
#   connections  5,000 concurrent kept-alive connections, two requests each,
#                then all closed: open descriptors and threads of qv while
#                they are open and after they are released;
#   soak         wrk at full load for a while (60 s by default): qv's RSS
#                after a warm-up and after the soak;
#   slowloris    clients that send their header one byte a second, while wrk
#                runs: when each is cut off (the header deadline is 5 s) and
#                what the others were served;
#   large        one 100 MB reply: peak RSS of qv against node's http server.
#
# Usage: bench/http_load.sh [soak seconds] [connections]
# Environment: QV_BIN (default build/qv), BENCH_SCRATCH.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
soak="${1:-60}"
connections="${2:-5000}"
source "$root/bench/common.sh"
bench_setup http-load wrk node python3

cat >"$scratch/hello.js" <<'JS'
const server = QV.listen("127.0.0.1", 0, (req) => ({
  status: 200, headers: { "Content-Type": "application/json" },
  body: JSON.stringify({ message: "Hello, World!", path: req.path }),
}));
console.log(server.port);
JS
cat >"$scratch/large.js" <<'JS'
const body = "x".repeat(100 * 1024 * 1024);
const server = QV.listen("127.0.0.1", 0, () => ({ status: 200, body }));
console.log(server.port);
JS
cat >"$scratch/large-node.js" <<'JS'
const body = "x".repeat(100 * 1024 * 1024);
const server = require("http").createServer((req, res) => res.end(body));
server.listen(0, "127.0.0.1", () => console.log(server.address().port));
JS

trap stop_server EXIT
start_or_exit() { start_server "$@" || { echo "$1 did not start" >&2; exit 1; }; }
status_kb() { awk -v key="$2:" '$1 == key {print $2}' "/proc/$1/status"; }
fds() { ls "/proc/$1/fd" | wc -l; }
threads() { ls "/proc/$1/task" | wc -l; }

echo "== $connections kept-alive connections"
start_or_exit qv "$qv" run "$scratch/hello.js"
echo "qv before: fds $(fds "$server_pid"), threads $(threads "$server_pid"), RSS $(status_kb "$server_pid" VmRSS) kB"
python3 - "$port" "$connections" "$server_pid" <<'PY'
import asyncio, os, sys, time
port, count, pid = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
opened = asyncio.Event()
ready = 0

async def client(i):
    global ready
    reader, writer = await asyncio.open_connection("127.0.0.1", port)
    served = 0
    for round_ in range(2):
        writer.write(f"GET /{i} HTTP/1.1\r\nHost: x\r\n\r\n".encode())
        await writer.drain()
        head = await reader.readuntil(b"\r\n\r\n")
        size = int(await reader.readuntil(b"\r\n"), 16)
        await reader.readexactly(size + 2 + 5)
        served += head.startswith(b"HTTP/1.1 200 ")
        if round_ == 0:
            ready += 1
            if ready == count:
                opened.set()
            await opened.wait()  # every connection is open and idle at once
    writer.close()
    await writer.wait_closed()
    return served

async def main():
    start = time.monotonic()
    tasks = [asyncio.create_task(client(i)) for i in range(count)]
    await asyncio.wait_for(opened.wait(), 120)
    fds = len(os.listdir(f"/proc/{pid}/fd"))
    threads = len(os.listdir(f"/proc/{pid}/task"))
    served = sum(await asyncio.wait_for(asyncio.gather(*tasks), 120))
    print(f"{count} connections open at once: qv fds {fds}, threads {threads}; "
          f"{served} of {2 * count} requests served in {time.monotonic() - start:.1f} s")

asyncio.run(main())
PY
for ((i = 0; i < 50; i++)); do
  [ "$(fds "$server_pid")" -lt 20 ] && break
  sleep 0.1
done
echo "qv after release: fds $(fds "$server_pid"), threads $(threads "$server_pid"), RSS $(status_kb "$server_pid" VmRSS) kB"

echo "== soak: ${soak} s of wrk -t1 -c50"
wrk -t1 -c50 -d3s "http://127.0.0.1:$port/" >/dev/null
before="$(status_kb "$server_pid" VmRSS)"
wrk -t1 -c50 -d"${soak}s" "http://127.0.0.1:$port/" >"$scratch/soak.wrk"
after="$(status_kb "$server_pid" VmRSS)"
echo "qv RSS after warm-up $before kB, after the soak $after kB;" \
  "$(awk '/^Requests\/sec:/ {print $2}' "$scratch/soak.wrk") requests/s," \
  "errors: $(grep -c 'Socket errors\|Non-2xx' "$scratch/soak.wrk" || true)"

echo "== slowloris: 200 slow clients while wrk -t1 -c50 runs for 10 s"
wrk -t1 -c50 -d10s --latency "http://127.0.0.1:$port/" >"$scratch/slow.wrk" &
wrk_pid=$!
python3 - "$port" <<'PY'
import asyncio, sys, time
port = int(sys.argv[1])

async def slow():
    reader, writer = await asyncio.open_connection("127.0.0.1", port)
    start = time.monotonic()
    try:
        for byte in b"GET / HTTP/1.1\r\nHost: x\r\nX-Slow: " + b"a" * 60:
            writer.write(bytes([byte]))
            await writer.drain()
            await asyncio.sleep(1)
            if reader.at_eof():
                break
        await asyncio.wait_for(reader.read(1), 5)
    except (OSError, asyncio.TimeoutError):
        pass
    return time.monotonic() - start

async def main():
    times = await asyncio.wait_for(asyncio.gather(*(slow() for _ in range(200))), 60)
    print(f"slow clients cut after {min(times):.1f} to {max(times):.1f} s")

asyncio.run(main())
PY
wait "$wrk_pid"
echo "served meanwhile: $(awk '/^Requests\/sec:/ {print $2}' "$scratch/slow.wrk") requests/s," \
  "p99 $(awk '$1 == "99%" {print $2}' "$scratch/slow.wrk")"
grep -E 'Socket errors|Non-2xx' "$scratch/slow.wrk" || true
stop_server

echo "== one 100 MB reply: peak RSS"
large() { # name command...
  local name="$1"
  shift
  start_or_exit "$name" "$@"
  curl -s -o /dev/null "http://127.0.0.1:$port/" || wget -q -O /dev/null "http://127.0.0.1:$port/"
  echo "$name: peak RSS $(status_kb "$server_pid" VmHWM) kB"
  stop_server
}
large qv "$qv" run "$scratch/large.js"
large node node "$scratch/large-node.js"
