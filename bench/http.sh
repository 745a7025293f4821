#!/usr/bin/env bash
# Requests per second and p99 latency under wrk of two handlers: "hello"
# answers {"message":"Hello, World!"}, "json" parses a 2 KB JSON request body
# and answers a JSON summary of it. qv's QV.listen against node's http server,
# bun's Bun.serve and deno's Deno.serve, on 127.0.0.1; the median of several
# rounds.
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
cat >"$scratch/qv.js" <<'JS'
const summary = (text) => {
  const data = JSON.parse(text);
  return { count: data.items.length, first: data.items[0].name, total: data.items.reduce((s, i) => s + i.value, 0) };
};
const server = QV.listen("127.0.0.1", 0, (req) => ({
  status: 200, headers: { "Content-Type": "application/json" },
  body: JSON.stringify(req.path === "/json" ? summary(req.body) : { message: "Hello, World!" }),
}));
console.log(server.port);
JS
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

trap stop_server EXIT

printf '%-8s %-6s %12s %10s\n' handler runtime "requests/s" "p99"
median() { sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
measure() { # name command...
  local name="$1" handler round
  if ! start_server "$@"; then
    echo "$name did not start; skipped" >&2
    return
  fi
  for handler in hello json; do
    local script=() rps=() p99=()
    [ "$handler" = json ] && script=(-s "$scratch/post.lua")
    for ((round = 0; round < rounds; round++)); do
      wrk -t1 -c"$connections" -d"${seconds}s" --latency "${script[@]}" \
        "http://127.0.0.1:$port/$handler" >"$scratch/$name.wrk"
      rps+=("$(awk '/^Requests\/sec:/ {print $2}' "$scratch/$name.wrk")")
      p99+=("$(awk '$1 == "99%" {print $2}' "$scratch/$name.wrk")")
    done
    printf '%-8s %-6s %12s %10s\n' "$handler" "$name" \
      "$(printf '%s\n' "${rps[@]}" | median)" "$(printf '%s\n' "${p99[@]}" | sort -V | sed -n "$(((rounds + 1) / 2))p")"
  done
  stop_server
}

measure qv "$qv" run "$scratch/qv.js"
measure node node "$scratch/node.js"
if bun="$(peer_bin bun)"; then measure bun "$bun" run "$scratch/bun.js"; else echo "bun unavailable; skipped" >&2; fi
if deno="$(peer_bin deno)"; then measure deno "$deno" run --allow-net "$scratch/deno.js"; else echo "deno unavailable; skipped" >&2; fi
