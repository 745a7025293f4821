#!/usr/bin/env bash
# fetch throughput: 1,000 GETs of a small JSON document with 50 in flight from
# one script, each body read with json(), and one 100 MB body read as a stream
# (its peak RSS reported too), against a local node http server; qv against
# node, bun and deno running the same scripts. Wall time per run
# (the runtime's start-up included), medians of several rounds, and ratios.
# bun and deno are installed from npm into the scratch directory; a peer that
# cannot be installed or started is skipped.
#
# Usage: bench/fetch.sh [runs]
# Environment: QV_BIN (default build/qv), BENCH_SCRATCH (reuse a scratch
# directory, e.g. to keep the npm installation between runs).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
runs="${1:-10}"
source "$root/bench/common.sh"
bench_setup fetch hyperfine node python3

cat >"$scratch/server.cjs" <<'JS'
const http = require("http");
const body = JSON.stringify({ id: 1, name: "item", tags: ["a", "b"], ok: true });
const block = Buffer.alloc(1 << 16, 120);
const server = http.createServer((req, res) => {
  if (req.url === "/stream") {
    // 100 MiB in 64 KiB writes, as fast as the client takes them.
    res.writeHead(200, { "Content-Type": "application/octet-stream" });
    let left = 1600;
    const pump = () => {
      while (left > 0) if ((left--, !res.write(block))) return res.once("drain", pump);
      res.end();
    };
    return pump();
  }
  res.writeHead(200, { "Content-Type": "application/json", "Content-Length": Buffer.byteLength(body) });
  res.end(body);
});
server.keepAliveTimeout = 60000;
server.listen(0, "127.0.0.1", () => console.log(server.address().port));
JS
cat >"$scratch/client.mjs" <<'JS'
const url =
  typeof QV !== "undefined" ? QV.args[0] : typeof Deno !== "undefined" ? Deno.args[0] : process.argv[2];
const total = 1000;
const inFlight = 50;
let started = 0;
let done = 0;
async function worker() {
  while (started < total) {
    started++;
    const response = await fetch(url);
    const data = await response.json();
    if (data.id === 1) done++;
  }
}
await Promise.all(Array.from({ length: inFlight }, worker));
if (done !== total) throw new Error(`only ${done} of ${total} requests succeeded`);
console.log(done);
JS

cat >"$scratch/stream.mjs" <<'JS'
const url =
  typeof QV !== "undefined" ? QV.args[0] : typeof Deno !== "undefined" ? Deno.args[0] : process.argv[2];
const reader = (await fetch(url)).body.getReader();
let total = 0;
for (let part; !(part = await reader.read()).done;) total += part.value.length;
console.log(total);
JS

setup_peers

node "$scratch/server.cjs" >"$scratch/server.out" &
server_pid=$!
trap 'kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true' EXIT
for _ in $(seq 100); do [ -s "$scratch/server.out" ] && break; sleep 0.05; done
url="http://127.0.0.1:$(head -1 "$scratch/server.out")/item.json"

# compare <script> <url> <expected output> <title>: each runtime must print the
# expected output before it is timed; medians, ratios and peak RSS follow.
compare() {
  local script="$1" target="$2" expected="$3" title="$4"
  names=() commands=() prepares=()
  add qv "'$qv' run '$script' '$target'"
  add node "node '$script' '$target'"
  add_peer "$bun" bun "'$bun' '$script' '$target'"
  add_peer "$deno" deno "'$deno' run -q --allow-net '$script' '$target'"
  local i out rss=()
  for i in "${!names[@]}"; do
    out="$(/usr/bin/time -f %M -o "$scratch/rss" bash -c "exec ${commands[$i]}" 2>&1)" && [ "$out" = "$expected" ] ||
      { echo "${names[$i]} did not finish: $out" >&2; exit 1; }
    rss+=("${names[$i]}=$(cat "$scratch/rss")")
  done
  row_args
  hyperfine -N --warmup 2 --runs "$runs" --style basic --export-json "$scratch/results.json" "${args[@]}"
  report - "$scratch/results.json" "$title" "${rss[@]}" <<'PY'
import sys
from report import medians, print_table
m = medians(sys.argv[1])
rss = dict(item.split("=") for item in sys.argv[3:])
print_table(m, f"{sys.argv[2]}, median wall time per run, peak RSS of one run:",
            qv_of=lambda name: "qv", extra=lambda name: f"  {int(rss[name]) / 1024:6.1f} MB", digits=1)
PY
}

compare "$scratch/client.mjs" "$url" 1000 "1,000 fetches, 50 in flight"
compare "$scratch/stream.mjs" "${url%/item.json}/stream" 104857600 "A 100 MiB body read as a stream"
