#!/usr/bin/env bash
# Requests per second and p99 latency of a hello-world JSON handler under wrk:
# qv's QV.listen against node's http server, bun's Bun.serve and deno's
# Deno.serve, each answering {"message":"Hello, World!"} on 127.0.0.1.
# bun and deno are installed from npm into the scratch directory; a peer that
# cannot be installed or started is skipped.
#
# Usage: bench/http.sh [seconds] [connections]
# Environment: QV_BIN (default build/qv), BENCH_SCRATCH (reuse a scratch
# directory, e.g. to keep the npm installation between runs).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-10}"
connections="${2:-50}"
source "$root/bench/common.sh"
bench_setup http wrk node python3

# Each server prints its port on its first line of output.
cat >"$scratch/qv.js" <<'JS'
const body = () => JSON.stringify({ message: "Hello, World!" });
const server = QV.listen("127.0.0.1", 0, () => ({
  status: 200, headers: { "Content-Type": "application/json" }, body: body(),
}));
console.log(server.port);
JS
cat >"$scratch/node.js" <<'JS'
const http = require("http");
const server = http.createServer((req, res) => {
  res.writeHead(200, { "Content-Type": "application/json" });
  res.end(JSON.stringify({ message: "Hello, World!" }));
});
server.listen(0, "127.0.0.1", () => console.log(server.address().port));
JS
cat >"$scratch/bun.js" <<'JS'
const server = Bun.serve({ hostname: "127.0.0.1", port: 0,
  fetch: () => Response.json({ message: "Hello, World!" }) });
console.log(server.port);
JS
cat >"$scratch/deno.js" <<'JS'
Deno.serve({ hostname: "127.0.0.1", port: 0, onListen: ({ port }) => console.log(port) },
  () => Response.json({ message: "Hello, World!" }));
JS

# Peers from npm, once per scratch directory.
install_peers

server_pid=""
stop_server() {
  if [ -n "$server_pid" ]; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
    server_pid=""
  fi
}
trap stop_server EXIT

printf '%-6s %12s %10s\n' runtime "requests/s" "p99"
measure() { # name command...
  local name="$1" out="$scratch/$1.out" port="" i
  shift
  "$@" >"$out" 2>"$scratch/$name.err" &
  server_pid=$!
  for ((i = 0; i < 100; i++)); do
    port="$(head -n1 "$out" 2>/dev/null | tr -dc 0-9)"
    [ -n "$port" ] && break
    sleep 0.1
  done
  if [ -z "$port" ]; then
    echo "$name did not start; skipped" >&2
    stop_server
    return
  fi
  wrk -t1 -c"$connections" -d"${seconds}s" --latency "http://127.0.0.1:$port/" >"$scratch/$name.wrk"
  stop_server
  local rps p99
  rps="$(awk '/^Requests\/sec:/ {print $2}' "$scratch/$name.wrk")"
  p99="$(awk '$1 == "99%" {print $2}' "$scratch/$name.wrk")"
  printf '%-6s %12s %10s\n' "$name" "$rps" "$p99"
}

measure qv "$qv" run "$scratch/qv.js"
measure node node "$scratch/node.js"
if bun="$(peer_bin bun)"; then measure bun "$bun" run "$scratch/bun.js"; else echo "bun unavailable; skipped" >&2; fi
if deno="$(peer_bin deno)"; then measure deno "$deno" run --allow-net "$scratch/deno.js"; else echo "deno unavailable; skipped" >&2; fi
