#!/usr/bin/env bash
# Start-up cost of one engine session: qv running a one-line console.log
# program (the text goes to the engine unchanged, as with __run-compiled), against `node hello.js`, `bun hello.js`
# and `deno run hello.js` on the same file; then the peak memory (RSS) of qv.
# bun and deno are installed from npm into the scratch directory; a peer that
# cannot be installed or started is skipped.
#
# Targets: qv at most 1/4 of bun's and 1/20 of node's wall time, peak RSS under 10 MB.
#
# Usage: bench/engine_startup.sh [runs]
# Environment: QV_BIN (default build/qv), BENCH_SCRATCH (reuse a scratch
# directory, e.g. to keep the npm installation between runs).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
runs="${1:-50}"
source "$root/bench/common.sh"
bench_setup startup hyperfine python3 node /usr/bin/time

hello="$scratch/hello.js"
echo 'console.log("hello");' >"$hello"

# Peers from npm, once per scratch directory.
setup_peers

# A marker-free .js file is handed to the engine unchanged, exactly as
# __run-compiled hands it the text from standard input; timing it through
# `qv run` needs no shell for the redirection, whose start-up would dwarf qv's.
add qv "'$qv' run '$hello'"
add node "node '$hello'"
add_peer "$bun" bun "'$bun' '$hello'"
add_peer "$deno" deno "'$deno' run -q '$hello'"

# Every peer must print the greeting before it is timed.
expect_output hello

row_args
hyperfine -N --warmup 5 --runs "$runs" --style basic --export-json "$scratch/results.json" \
  "${args[@]}"

/usr/bin/time -v -o "$scratch/qv-time.txt" "$qv" __run-compiled "$hello" <"$hello" >/dev/null

report - "$scratch/results.json" "$scratch/qv-time.txt" <<'EOF'
import re, sys
from report import cpu_means, medians, print_table, ratio
medians, cpu = medians(sys.argv[1]), cpu_means(sys.argv[1])
qv = medians["qv"]
print_table(medians, "hello.js, median wall time (and mean CPU time, user + system):",
            qv_of=lambda name: "qv", extra=lambda name: f"  (CPU {cpu[name] * 1000:6.2f} ms)")
rss_kb = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)",
                       open(sys.argv[2]).read()).group(1))
print(f"\nqv peak RSS: {rss_kb / 1024:.1f} MiB")
targets = [("qv/node <= 0.05", medians.get("node"), 0.05),
           ("qv/bun <= 0.25", medians.get("bun"), 0.25)]
for label, peer, target in targets:
    print(f"  {label}: {'n/a' if peer is None else 'met' if ratio(qv, peer) <= target else 'NOT met'}")
print(f"  peak RSS < 10 MB: {'met' if rss_kb * 1024 < 10_000_000 else 'NOT met'}")
EOF
