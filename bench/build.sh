#!/usr/bin/env bash
# Build and run of a small real application (zod schemas and an rxjs pipeline,
# installed from npm into the scratch directory): `qv build` against esbuild's
# own command line with the same settings (the outputs must be byte-identical),
# and `qv run app.ts` against `bun app.ts`, both on a rerun with unchanged
# sources and cold (qv's bundle cache emptied before every run). One more row
# times esbuild's command line building as a cold run has it build (metadata
# and a map of positions besides the bundle): the part of a cold run that is
# the bundler's own.
#
# Targets: qv build / esbuild <= 1.05; qv run (rerun) / bun <= 0.5;
# qv run (cold) / bun <= 1.0.
#
# Usage: bench/build.sh [runs]
# Environment: QV_BIN (default build/qv), BENCH_SCRATCH (reuse a scratch
# directory, e.g. to keep the npm installations between runs).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
runs="${1:-20}"
source "$root/bench/common.sh"
bench_setup build hyperfine python3 npm
esbuild_setup

app="$scratch/app"
mkdir -p "$app/src"
if [ ! -d "$app/node_modules/zod" ] || [ ! -d "$app/node_modules/rxjs" ]; then
  (cd "$app" && [ -f package.json ] || echo '{"name": "bench-app", "private": true}' >package.json)
  npm install --prefix "$app" --no-audit --no-fund --loglevel=error zod@3 rxjs@7 >&2
  written=1
fi
put "$app/app.ts" <<'EOF'
import { from } from "rxjs";
import { filter, map, reduce } from "rxjs/operators";
import { Order, parseOrders } from "./src/orders.ts";
import { formatTotal } from "./src/format.ts";

const orders: Order[] = parseOrders([
  { id: 1, customer: "ada", items: [{ sku: "a-1", price: 12.5, quantity: 2 }] },
  { id: 2, customer: "alan", items: [{ sku: "b-7", price: 3, quantity: 10 }] },
  { id: 3, customer: "grace", items: [] },
]);

from(orders)
  .pipe(
    filter((order) => order.items.length > 0),
    map((order) => order.items.reduce((sum, item) => sum + item.price * item.quantity, 0)),
    reduce((total, amount) => total + amount, 0),
  )
  .subscribe((total) => console.log(formatTotal(total)));
EOF
put "$app/src/orders.ts" <<'EOF'
import { z } from "zod";

const Item = z.object({
  sku: z.string().regex(/^[a-z]-\d+$/),
  price: z.number().nonnegative(),
  quantity: z.number().int().positive(),
});
const OrderSchema = z.object({
  id: z.number().int(),
  customer: z.string().min(1),
  items: z.array(Item),
});
export type Order = z.infer<typeof OrderSchema>;

export function parseOrders(input: unknown): Order[] {
  return z.array(OrderSchema).parse(input);
}
EOF
put "$app/src/format.ts" <<'EOF'
export function formatTotal(total: number): string {
  return "total " + total.toFixed(2);
}
EOF
expected="total 55.00"
settle

setup_peers
export XDG_CACHE_HOME="$scratch/qv-cache"
bundles="$XDG_CACHE_HOME/qv-runtime/bundles"

cd "$app"
"$qv" build app.ts --outfile "$scratch/qv-out.js"
"$esbuild" app.ts "${esbuild_flags[@]}" --outfile="$scratch/esbuild-out.js"
cmp "$scratch/qv-out.js" "$scratch/esbuild-out.js" ||
  { echo "qv build and esbuild wrote different bundles" >&2; exit 1; }

add "qv build" "'$qv' build app.ts --outfile '$scratch/qv-out.js'"
add "esbuild" "'$esbuild' app.ts ${esbuild_flags[*]} --outfile='$scratch/esbuild-out.js'"
# The bundler alone, building as a cold `qv run` has it build: the floor of a cold run.
add "esbuild (as run)" "'$esbuild' app.ts ${esbuild_flags[*]} ${run_flags[*]} --outfile='$scratch/esbuild-run.js'"
add "qv run (rerun)" "'$qv' run app.ts"
add "qv run (cold)" "'$qv' run app.ts" "rm -rf '$bundles'"
add_peer "$bun" bun "'$bun' app.ts"

# Every run command must print the expected line before it is timed.
for i in "${!names[@]}"; do
  case "${names[$i]}" in
    *build* | esbuild*) continue ;;
  esac
  out="$(bash -c "${commands[$i]}" 2>&1)" && [ "$out" = "$expected" ] ||
    { echo "${names[$i]} did not print '$expected': $out" >&2; exit 1; }
done

row_args
time_commands "$scratch/results.json" "${args[@]}"

report - "$scratch/results.json" <<'EOF'
import sys
from report import medians, ratio, ratio_row
med = medians(sys.argv[1])
print("\nratios (qv / peer, below 1 means qv is faster):")
rows = [("qv build", "esbuild", 1.05)]
if "bun" in med:
    rows += [("qv run (rerun)", "bun", 0.5), ("qv run (cold)", "bun", 1.0)]
for mine, peer, target in rows:
    verdict = "met" if ratio(med[mine], med[peer]) <= target else "NOT met"
    print(f"  {ratio_row(mine, peer, med, 16)}  (target <= {target}: {verdict})")
if "bun" in med:
    print(f"  {ratio_row('esbuild (as run)', 'bun', med, 16)}  (the bundler's share of a cold run)")
EOF
