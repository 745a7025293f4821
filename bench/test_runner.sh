#!/usr/bin/env bash
# Wall time of running 100 small test files: `qv test` against `node --test`,
# `bun test` and `deno test` on equivalent files written here for each runner.
# bun and deno are installed from npm into the scratch directory; a peer that
# cannot be installed or started is skipped.
#
# Usage: bench/test_runner.sh [runs]
# Environment: QV_BIN (default build/qv), BENCH_SCRATCH (reuse a scratch
# directory, e.g. to keep the npm installation between runs).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
runs="${1:-10}"
files=100
source "$root/bench/common.sh"
bench_setup tests hyperfine python3

# One directory of test files per runner, each file one test comparing two numbers.
write_suite() { # dir extension header check
  local dir="$scratch/suites/$1" i
  rm -rf "$dir" && mkdir -p "$dir"
  for ((i = 0; i < files; i++)); do
    printf '%s\n%s\n' "$3" "${4//N/$i}" >"$dir/t$i.test.$2"
  done
}
write_suite qv ts 'import { test, equal } from "qv:test";' \
  'test("adds N", () => { const n: number = N; equal(n + 1, N + 1); });'
write_suite node mjs 'import { test } from "node:test"; import assert from "node:assert";' \
  'test("adds N", () => { const n = N; assert.strictEqual(n + 1, N + 1); });'
write_suite bun ts 'import { test, expect } from "bun:test";' \
  'test("adds N", () => { const n: number = N; expect(n + 1).toBe(N + 1); });'
write_suite deno ts '' \
  'Deno.test("adds N", () => { const n: number = N; if (n + 1 !== N + 1) throw new Error("N"); });'

# Peers from npm, once per scratch directory.
install_peers
bun="$(peer_bin bun || true)"
deno="$(peer_bin deno || true)"

export XDG_CACHE_HOME="$scratch/cache" DENO_DIR="$scratch/deno-cache"
export BUN_INSTALL_CACHE_DIR="$scratch/bun-cache" NO_COLOR=1

names=() commands=()
add() { names+=("$1"); commands+=("cd '$scratch/suites/$2' && $3"); }
add qv qv "'$qv' test"
add node node "node --test"
if [ -n "$bun" ]; then add bun bun "'$bun' test"; else echo "bun unavailable: skipped" >&2; fi
# Type checking is off: the other runners do not check types either.
if [ -n "$deno" ]; then add deno deno "'$deno' test --no-check -q"; else echo "deno unavailable: skipped" >&2; fi

# Every runner must pass its suite before it is timed.
for i in "${!names[@]}"; do
  bash -c "${commands[$i]}" >/dev/null 2>&1 || { echo "${names[$i]} failed its suite" >&2; exit 1; }
done

args=()
for i in "${!names[@]}"; do args+=(--command-name "${names[$i]}" "${commands[$i]}"); done
hyperfine --warmup 1 --runs "$runs" --style basic --export-json "$scratch/results.json" "${args[@]}"

python3 - "$scratch/results.json" "$files" <<'EOF'
import json, statistics, sys
results = json.load(open(sys.argv[1]))["results"]
medians = {r["command"]: statistics.median(r["times"]) for r in results}
qv = medians["qv"]
print(f"\n{sys.argv[2]} test files, median wall time:")
for name, median in medians.items():
    ratio = "" if name == "qv" else f"  {name}/qv = {median / qv:.2f}x"
    print(f"  {name:5s} {median * 1000:8.1f} ms{ratio}")
EOF

# Where qv's time goes: CPU samples of one run, split between qv itself (engine
# sessions, file walk) and the bundler service process. Needs perf; skipped without.
if command -v perf >/dev/null && (cd "$scratch/suites/qv" &&
  perf record -q -F 4000 -o "$scratch/perf.data" "$qv" test >/dev/null 2>&1); then
  echo
  echo "qv test, CPU samples by process:"
  perf report -i "$scratch/perf.data" --sort comm --stdio --no-children -g none 2>/dev/null |
    grep '%' | grep -v '^#' | sed 's/^/  /'
else
  echo "perf unavailable: no CPU split" >&2
fi
