#!/usr/bin/env bash
# Watch mode: the time from saving a file to the first output line of the
# rerun program, for `qv run --watch` against `node --watch`, `bun --watch`
# and `deno run --watch` on the same one-line script. Each tool gets the same
# number of edits, a pause of 0.4 to 0.7 s drawn at random before each (so
# every tool is idle and past any debounce window when the file is saved, and
# no polling period lines up with the edits); medians and quartiles of the
# latencies, and qv's median over each, qv/peer. bun and deno are installed from
# npm into the scratch directory; a peer that cannot be installed or started is
# skipped.
#
# Target: qv's median no higher than the fastest peer's.
#
# Usage: bench/watch.sh [edits]   (default 15)
# Environment: QV_BIN (default build/qv), BENCH_SCRATCH (reuse a scratch
# directory, e.g. to keep the npm installation between runs).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
edits="${1:-15}"
source "$root/bench/common.sh"
bench_setup watch python3 node npm
install_peers

# The script lives apart from the npm installation.
src="$scratch/src"
mkdir -p "$src"

tools=(--tool "qv run --watch" "$(printf '%q run --watch app.js' "$qv")"
       --tool "node --watch" "node --watch app.js")
if bun="$(peer_bin bun)" && [ -n "$bun" ]; then
  tools+=(--tool "bun --watch" "$(printf '%q --watch app.js' "$bun")")
fi
if deno="$(peer_bin deno)" && [ -n "$deno" ]; then
  tools+=(--tool "deno run --watch" "$(printf '%q run --watch app.js' "$deno")")
fi
echo "load: $(uptime)"
python3 "$root/bench/watch_latency.py" --dir "$src" --edits "$edits" "${tools[@]}"
