#!/usr/bin/env bash
# Start-up of `qv run` through the bundler: `qv run hello.ts` (a lone
# TypeScript file, transformed alone) and `qv run app.ts` (an entry with a few
# local modules and JSON, bundled), against `bun` and `deno run` on the same
# files. `qv run hello.ts` reruns a file whose transform is cached, `qv run
# app.ts` a program whose bundle is cached. Four qv-only rows show where the
# time goes: `qv run hello.js` needs no bundler at all (engine only), `hello.ts
# (fresh transform)` and `app.ts (fresh bundle)` ask the bundler service, and
# `hello.ts (cold cache)` first writes the bundler's binary into an empty cache.
# bun and deno are installed from npm into the scratch directory; a peer that
# cannot be installed or started is skipped.
#
# Target: `qv run hello.ts` no slower than bun's median.
#
# Usage: bench/run_startup.sh [runs]
# Environment: QV_BIN (default build/qv), BENCH_SCRATCH (reuse a scratch
# directory, e.g. to keep the npm installation between runs).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
runs="${1:-30}"
source "$root/bench/common.sh"
bench_setup run hyperfine python3 npm

# The programs live apart from the npm installation: a package.json above
# hello.ts would send it down the bundling path.
src="$scratch/src"
mkdir -p "$src/lib"
put "$src/hello.ts" <<'EOF'
const greeting: string = "hello";
console.log(greeting);
EOF
echo 'console.log("hello");' | put "$src/hello.js"
put "$src/app.ts" <<'EOF'
import { greet } from "./lib/greet.ts";
import { Counter } from "./lib/counter.ts";
import data from "./lib/data.json" with { type: "json" };
const counter = new Counter();
for (const name of data.names) counter.add(name);
console.log(greet(counter.total() > 0 ? "hello" : "nobody"));
EOF
put "$src/lib/greet.ts" <<'EOF'
import { shout } from "./shout.ts";
export function greet(word: string): string {
  return shout(word).toLowerCase();
}
EOF
put "$src/lib/shout.ts" <<'EOF'
export const shout = (text: string): string => text.toUpperCase();
EOF
put "$src/lib/counter.ts" <<'EOF'
export class Counter {
  private seen = new Map<string, number>();
  add(name: string): void { this.seen.set(name, (this.seen.get(name) ?? 0) + 1); }
  total(): number { let n = 0; for (const v of this.seen.values()) n += v; return n; }
}
EOF
echo '{"names": ["ada", "alan", "grace"]}' | put "$src/lib/data.json"
settle

# Peers from npm, once per scratch directory.
setup_peers
# qv materialises its bundler into this cache once; the warm-up runs do it.
export XDG_CACHE_HOME="$scratch/qv-cache"
cold_cache="$scratch/qv-cold-cache"

add "qv hello.ts" "'$qv' run hello.ts"
add "qv app.ts" "'$qv' run app.ts"
add "qv hello.js" "'$qv' run hello.js"
# app.ts rerun unchanged is "qv app.ts", its bundle from the cache; fresh, it
# is bundled by the bundler service.
add "qv app.ts (fresh bundle)" "'$qv' run app.ts" "rm -rf '$XDG_CACHE_HOME/qv-runtime/bundles'"
# hello.ts once its transform is cached is "qv hello.ts"; fresh, it needs the
# bundler service; cold, the bundler binary is materialised first.
add "qv hello.ts (fresh transform)" "'$qv' run hello.ts" "rm -rf '$XDG_CACHE_HOME/qv-runtime/transforms'"
add "qv hello.ts (cold cache)" "env XDG_CACHE_HOME='$cold_cache' '$qv' run hello.ts" "rm -rf '$cold_cache'"
add_peer "$bun" "bun hello.ts" "'$bun' hello.ts"
add_peer "$bun" "bun app.ts" "'$bun' app.ts"
add_peer "$deno" "deno hello.ts" "'$deno' run -q hello.ts"
add_peer "$deno" "deno app.ts" "'$deno' run -q app.ts"

# Every command must print the greeting before it is timed.
cd "$src"
expect_output hello

row_args
# Without a shell: its own start-up would be larger than what is measured.
time_commands "$scratch/results.json" "${args[@]}"

report - "$scratch/results.json" <<'EOF'
import sys
from report import medians, ratio_row
med = medians(sys.argv[1])
print("\nratios (qv / peer, below 1 means qv is faster):")
for program in ("hello.ts", "app.ts"):
    for peer in ("bun", "deno"):
        key = f"{peer} {program}"
        if key in med:
            print(f"  {ratio_row('qv ' + program, key, med, 11)}")
med = {name: median * 1000 for name, median in med.items()}
print("\nwhere qv's time goes:")
print(f"  engine alone (hello.js)           {med['qv hello.js']:8.2f} ms")
print(f"  cached transform read             {med['qv hello.ts'] - med['qv hello.js']:8.2f} ms")
print(f"  bundler service + transform       {med['qv hello.ts (fresh transform)'] - med['qv hello.js']:8.2f} ms")
print(f"  materialising the binary (once)   "
      f"{med['qv hello.ts (cold cache)'] - med['qv hello.ts (fresh transform)']:8.2f} ms")
if "bun hello.ts" in med:
    met = med["qv hello.ts"] <= med["bun hello.ts"]
    print(f"\ntarget qv hello.ts <= bun hello.ts: {'met' if met else 'NOT met'}")
EOF
