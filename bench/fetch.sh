#!/usr/bin/env bash
# fetch throughput: 1,000 GETs of a small JSON document with 50 in flight from
# one script, each body read with json(), against a local node http server;
# qv against node, bun and deno running the same script. Wall time per run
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
const server = http.createServer((req, res) => {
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

install_peers
bun="$(peer_bin bun || true)"
deno="$(peer_bin deno || true)"
export DENO_DIR="$scratch/deno-cache" NO_COLOR=1

node "$scratch/server.cjs" >"$scratch/server.out" &
server_pid=$!
trap 'kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true' EXIT
for _ in $(seq 100); do [ -s "$scratch/server.out" ] && break; sleep 0.05; done
url="http://127.0.0.1:$(head -1 "$scratch/server.out")/item.json"

names=() commands=()
add() { names+=("$1"); commands+=("$2"); }
add qv "'$qv' run '$scratch/client.mjs' '$url'"
add node "node '$scratch/client.mjs' '$url'"
if [ -n "$bun" ]; then add bun "'$bun' '$scratch/client.mjs' '$url'"; else echo "bun unavailable: skipped" >&2; fi
if [ -n "$deno" ]; then add deno "'$deno' run -q --allow-net '$scratch/client.mjs' '$url'"; else echo "deno unavailable: skipped" >&2; fi

# Every runtime must complete all requests before it is timed.
for i in "${!names[@]}"; do
  out="$(bash -c "${commands[$i]}" 2>&1)" && [ "$out" = 1000 ] ||
    { echo "${names[$i]} did not finish: $out" >&2; exit 1; }
done

args=()
for i in "${!names[@]}"; do args+=(--command-name "${names[$i]}" "${commands[$i]}"); done
hyperfine -N --warmup 2 --runs "$runs" --style basic --export-json "$scratch/results.json" "${args[@]}"

report - "$scratch/results.json" <<'PY'
import sys
from report import medians, print_table
m = medians(sys.argv[1])
print_table(m, "1,000 fetches, 50 in flight, median wall time per run (requests per second):",
            qv_of=lambda name: "qv", extra=lambda name: f"  ({1000 / m[name]:8.0f} req/s)", digits=1)
PY
