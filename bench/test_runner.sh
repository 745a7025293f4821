#!/usr/bin/env bash
# Wall time of running many small test files: `qv test` against `node --test`,
# `bun test` and `deno test` on equivalent files written here for each runner.
# Variants: "plain" (100 files, each one test comparing two numbers), "many"
# (the same with 300 files) and "helper" (100 files that all import one shared
# helper module of a few hundred lines). Every variant also times qv and bun
# on one more suite of as many files written in the describe/it/expect style,
# the same files for both. In every variant, one file in ten also imports a
# small shared module.
# bun and deno are installed from npm into the scratch directory; a peer that
# cannot be installed or started is skipped.
#
# Targets: qv within 2x of the fastest runner; against bun, qv with one test
# file edited within 1.5x and qv rerunning an unchanged suite within 1.2x; a
# cold qv within 1.1x of its bundler building the same suite.
#
# qv is timed four times: building the suite on every run (cold), rerunning it
# unchanged with every file's build from the cache, and rerunning it after an
# edit to one test file or to the shared module, which builds only the files
# the edit reaches. One more row times esbuild's command line building the
# suite as qv's cold run has it build: the part of that run that is the
# bundler's own. CPU time (user + system, the bundler's included) stands
# beside each median: on a loaded machine it varies less than wall time.
#
# Usage: bench/test_runner.sh [runs] [plain|many|helper]
# Environment: QV_BIN (default build/qv), BENCH_SCRATCH (reuse a scratch
# directory, e.g. to keep the npm installation between runs).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
runs="${1:-10}"
variant="${2:-plain}"
case "$variant" in
  plain | helper) files=100 ;;
  many) files=300 ;;
  *) echo "unknown variant $variant (plain, many, helper)" >&2; exit 1 ;;
esac
source "$root/bench/common.sh"
bench_setup tests hyperfine python3
esbuild_setup

# The shared helper: a table of records and functions over it, typed where the
# runner reads TypeScript.
write_helper() { # file typed
  local file="$1" typed="$2" i
  {
    if [ "$typed" = yes ]; then
      echo 'export interface Row { id: number; name: string; score: number; tags: string[] }'
      echo 'export const rows: Row[] = ['
    else
      echo 'export const rows = ['
    fi
    for ((i = 0; i < 200; i++)); do
      echo "  { id: $i, name: \"row$i\", score: $((i * 7 % 101)), tags: [\"t$((i % 5))\", \"g$((i % 3))\"] },"
    done
    echo '];'
    for ((i = 0; i < 60; i++)); do
      if [ "$typed" = yes ]; then
        echo "export function stat$i(list: Row[] = rows): number {"
      else
        echo "export function stat$i(list = rows) {"
      fi
      echo "  return list.filter((r) => r.tags.includes(\"t$((i % 5))\")).reduce((s, r) => s + r.score * $i, 0) % 1000;"
      echo "}"
    done
  } >"$file"
}

# One directory of test files per runner, each file one test comparing two numbers.
write_suite() { # dir extension header check
  local dir="$scratch/suites/$1" i header="$3" check="$4"
  rm -rf "$dir" && mkdir -p "$dir"
  if [ "$variant" = helper ]; then
    local typed=no
    [ "$2" = ts ] && typed=yes
    write_helper "$dir/helper.$2" "$typed"
    header="$header import { stat7 } from \"./helper.$2\";"
    check="${check//N + 1)/N + 1 + stat7() * 0)}"
  fi
  echo 'export const shared = 1;' >"$dir/shared.$2"
  local import
  for ((i = 0; i < files; i++)); do
    import=""
    if ((i % 10 == 0)); then import="import { shared } from \"./shared.$2\"; void shared;"; fi
    printf '%s\n%s\n%s\n' "$header" "$import" "${check//N/$i}" >"$dir/t$i.test.$2"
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
# The describe/it/expect style: a block with a hook, a comparison, a deep
# equality and a mock.
write_suite jest-style ts 'import { beforeEach, describe, expect, it, jest } from "bun:test";' \
  'describe("block N", () => { let n = 0; beforeEach(() => { n = N; });
  it("adds", () => { expect(n + 1).toBe(N + 1); });
  it("compares deeply", () => { expect({ list: [n, { id: "N" }] }).toEqual({ list: [N, { id: "N" }] }); });
  it("mocks", () => { const f = jest.fn((x: number) => x * 2); f(n); expect(f).toHaveBeenCalledWith(N); }); });'

# Peers from npm, once per scratch directory.
install_peers
bun="$(peer_bin bun || true)"
deno="$(peer_bin deno || true)"

export XDG_CACHE_HOME="$scratch/cache" DENO_DIR="$scratch/deno-cache"
export BUN_INSTALL_CACHE_DIR="$scratch/bun-cache" NO_COLOR=1

names=() commands=() prepares=()
add() { names+=("$1"); commands+=("cd '$scratch/suites/$2' && $3"); prepares+=("${4:-true}"); }
# qv's row builds every time (its bundle cache emptied before each run); the
# rerun row shows an unchanged suite, whose bundle comes from the cache.
add qv qv "'$qv' test" "rm -rf '$scratch/cache/qv-runtime/bundles'"
add "qv (rerun)" qv "'$qv' test"
# An edit just before each run: the edited file (or those importing the
# shared module) builds again, the rest comes from the cache.
edit() { echo "echo \"// edit \$(date +%s%N)\" >>'$scratch/suites/qv/$1'"; }
add "qv (one file edited)" qv "'$qv' test" "$(edit t1.test.ts)"
add "qv (shared module edited)" qv "'$qv' test" "$(edit shared.ts)"
# The bundler alone, building the suite as a cold `qv test` has it build.
add "esbuild (as qv test)" qv "'$esbuild' t*.test.ts ${esbuild_flags[*]} ${run_flags[*]} \
  --external:qv:test --outdir='$scratch/esbuild-out'"
add node node "node --test"
if [ -n "$bun" ]; then add bun bun "'$bun' test"; else echo "bun unavailable: skipped" >&2; fi
add "qv (describe/it/expect)" jest-style "'$qv' test" "rm -rf '$scratch/cache/qv-runtime/bundles'"
if [ -n "$bun" ]; then add "bun (describe/it/expect)" jest-style "'$bun' test"; fi
# Type checking is off: the other runners do not check types either.
if [ -n "$deno" ]; then add deno deno "'$deno' test --no-check -q"; else echo "deno unavailable: skipped" >&2; fi

# Every runner must pass its suite before it is timed.
for i in "${!names[@]}"; do
  bash -c "${commands[$i]}" >/dev/null 2>&1 || { echo "${names[$i]} failed its suite" >&2; exit 1; }
done

args=()
for i in "${!names[@]}"; do
  args+=(--prepare "${prepares[$i]}" --command-name "${names[$i]}" "${commands[$i]}")
done
hyperfine --warmup 1 --runs "$runs" --style basic --export-json "$scratch/results.json" "${args[@]}"

report - "$scratch/results.json" "$files" "$variant" <<'EOF'
import sys
from report import cpu_means, medians, print_table, ratio
cpu = cpu_means(sys.argv[1])
medians = medians(sys.argv[1])
styled = "(describe/it/expect)"
own = ("qv", "esbuild")  # qv's rows and its bundler's; the rest are peers
def qv_of(name):
    return None if name.startswith(own) else "qv " + styled if name.endswith(styled) else "qv"
print_table(medians, f"{sys.argv[2]} test files ({sys.argv[3]}), median wall time:", qv_of=qv_of,
            extra=lambda name: f"  cpu {cpu[name] * 1000:7.1f} ms", digits=1)
fastest = min((m, n) for n, m in medians.items() if not n.startswith(own) and not n.endswith(styled))
print(f"qv / fastest peer ({fastest[1]}) = {ratio(medians['qv'], fastest[0]):.2f}  (target <= 2)")
print(f"qv (rerun) / fastest peer ({fastest[1]}) = {ratio(medians['qv (rerun)'], fastest[0]):.2f}")
print(f"esbuild (as qv test) / fastest peer ({fastest[1]}) = "
      f"{ratio(medians['esbuild (as qv test)'], fastest[0]):.2f}  (the bundler's share of a cold run)")
def against(row, peer, target):
    print(f"{row} / {peer} = {ratio(medians[row], medians[peer]):.2f}  (target <= {target}),"
          f" cpu {ratio(cpu[row], cpu[peer]):.2f}")
if "bun" in medians:
    against("qv (one file edited)", "bun", 1.5)
    against("qv (shared module edited)", "bun", "-")
    against("qv (rerun)", "bun", 1.2)
    against("qv", "bun", "-")
against("qv", "esbuild (as qv test)", 1.1)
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
