#!/usr/bin/env bash
# Requests per second and p99 latency under wrk of two handlers: "hello"
# answers {"message":"Hello, World!"}, "json" parses a 2 KB JSON request body
# and answers a JSON summary of it. qv's QV.listen (row "qv") and QV.serve
# (row "qv-web", the same web handler as bun's and deno's) against node's http
# server, bun's Bun.serve and deno's Deno.serve, on 127.0.0.1; the median of several
# rounds, in which every runtime takes its turn, and the ratios of qv to its
# peers within each round.
# bun and deno are installed from npm into the scratch directory; a peer that
# cannot be installed or started is skipped.
#
# Usage: bench/http.sh [seconds] [connections] [rounds]
# Environment: QV_BIN (default build/qv), BENCH_SCRATCH (reuse a scratch
# directory, e.g. to keep the npm installation between runs).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-10}"
connections="${2:-50}"
rounds="${3:-3}"
source "$root/bench/common.sh"
bench_setup http wrk node python3

# Each server prints its port on its first line of output.
# A request to /json carries the 2 KB body.
cp "$root/bench/http_servers/qv.js" "$root/bench/http_servers/qv-web.js" "$scratch/"
cat >"$scratch/node.js" <<'JS'
const http = require("http");
const summary = (text) => {
  const data = JSON.parse(text);
  return { count: data.items.length, first: data.items[0].name, total: data.items.reduce((s, i) => s + i.value, 0) };
};
const server = http.createServer((req, res) => {
  const chunks = [];
  req.on("data", (chunk) => chunks.push(chunk));
  req.on("end", () => {
    const answer = req.url === "/json" ? summary(Buffer.concat(chunks).toString()) : { message: "Hello, World!" };
    res.writeHead(200, { "Content-Type": "application/json" });
    res.end(JSON.stringify(answer));
  });
});
server.listen(0, "127.0.0.1", () => console.log(server.address().port));
JS
cat >"$scratch/bun.js" <<'JS'
const summary = (data) =>
  ({ count: data.items.length, first: data.items[0].name, total: data.items.reduce((s, i) => s + i.value, 0) });
const server = Bun.serve({ hostname: "127.0.0.1", port: 0,
  fetch: async (req) => Response.json(new URL(req.url).pathname === "/json" ? summary(await req.json()) : { message: "Hello, World!" }) });
console.log(server.port);
JS
cat >"$scratch/deno.js" <<'JS'
const summary = (data) =>
  ({ count: data.items.length, first: data.items[0].name, total: data.items.reduce((s, i) => s + i.value, 0) });
Deno.serve({ hostname: "127.0.0.1", port: 0, onListen: ({ port }) => console.log(port) },
  async (req) => Response.json(new URL(req.url).pathname === "/json" ? summary(await req.json()) : { message: "Hello, World!" }));
JS

python3 - "$scratch/post.lua" <<'PY'
import json, sys
items = [{"name": f"item{i}", "value": i, "tags": ["a", "b"]} for i in range(40)]
body = json.dumps({"items": items}, separators=(",", ":"))
with open(sys.argv[1], "w") as f:
    f.write('wrk.method = "POST"\nwrk.headers["Content-Type"] = "application/json"\n')
    f.write("wrk.body = " + json.dumps(body) + "\n")
PY

# Peers from npm, once per scratch directory.
install_peers

# All servers run side by side and each round visits them in turn, so a
# change in the machine's speed falls on every runtime alike; the ratios are
# medians of the ratios within each round.
names=() ports=() pids=()
stop_all() { local pid; for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done; }
trap stop_all EXIT
launch() { # name command...
  if start_server "$@"; then
    names+=("$1") ports+=("$port") pids+=("$server_pid")
    server_pid=""
  else
    echo "$1 did not start; skipped" >&2
  fi
}
launch qv "$qv" run "$scratch/qv.js"
launch qv-web "$qv" run "$scratch/qv-web.js"
launch node node "$scratch/node.js"
if bun="$(peer_bin bun)"; then launch bun "$bun" run "$scratch/bun.js"; else echo "bun unavailable; skipped" >&2; fi
if deno="$(peer_bin deno)"; then launch deno "$deno" run --allow-net "$scratch/deno.js"; else echo "deno unavailable; skipped" >&2; fi

results="$scratch/results.txt"
: >"$results"
for ((round = 0; round < rounds; round++)); do
  for handler in hello json; do
    script=()
    [ "$handler" = json ] && script=(-s "$scratch/post.lua")
    for i in "${!names[@]}"; do
      wrk -t1 -c"$connections" -d"${seconds}s" --latency "${script[@]}" \
        "http://127.0.0.1:${ports[$i]}/$handler" >"$scratch/${names[$i]}.wrk"
      printf '%s %s %s %s %s\n' "$round" "$handler" "${names[$i]}" \
        "$(awk '/^Requests\/sec:/ {print $2}' "$scratch/${names[$i]}.wrk")" \
        "$(awk '$1 == "99%" {print $2}' "$scratch/${names[$i]}.wrk")" >>"$results"
    done
  done
done

report - "$results" <<'PY'
import statistics, sys
from report import ratio
rows = [line.split() for line in open(sys.argv[1])]
rps = {}
p99 = {}
for round_, handler, name, value, latency in rows:
    rps.setdefault((handler, name), {})[round_] = float(value)
    p99.setdefault((handler, name), []).append(latency)
print(f"{'handler':8s} {'runtime':6s} {'requests/s':>12s} {'p99':>10s}")
for (handler, name), values in rps.items():
    latencies = sorted(p99[(handler, name)], key=lambda t: float(t.rstrip("mus")) * {"s": 1e6, "ms": 1e3, "us": 1}[t.lstrip("0123456789.")])
    print(f"{handler:8s} {name:6s} {statistics.median(values.values()):12.2f} {latencies[(len(latencies) - 1) // 2]:>10s}")
print("\nratios qv/peer of requests per second (median of each round's ratio):")
targets = {("qv", "hello", "node"): 1.5, ("qv", "hello", "bun"): 0.8, ("qv", "json", "node"): 1.0,
           ("qv-web", "hello", "bun"): 0.8, ("qv-web", "json", "bun"): 0.8}
for (own, handler, peer), target in targets.items():
    if (handler, peer) not in rps or (handler, own) not in rps:
        continue
    mine, theirs = rps[(handler, own)], rps[(handler, peer)]
    ratios = [ratio(mine[r], theirs[r]) for r in mine if r in theirs]
    middle = statistics.median(ratios)
    verdict = "met" if middle >= target else "NOT met"
    print(f"  {handler:6s} {own}/{peer:5s} = {middle:.2f}  (rounds {min(ratios):.2f}-{max(ratios):.2f}; target >= {target}: {verdict})")
PY
