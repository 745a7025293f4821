#!/usr/bin/env bash
# qv check and qv fmt --check against their peers, side by side in one run:
#   check:  qv check | tsc --noEmit under node | deno check
#   format: qv fmt --check | prettier --check | deno fmt --check
# on the starter project of `qv init` and on the TypeScript sources that the npm
# package rxjs ships in src/ (about 250 files); and on hostile input: check of
# one array literal nested 500 deep (which qv refuses), fmt --check of one
# generated 2 MB file of one-line functions, of one generated 1 MB file of
# one-line nested calls and literals, and of one file of about 1 MB and one of
# about 5 MB made of rxjs' sources one after another. Prints median wall times,
# the ratios to qv and each tool's peak memory, and for the fmt groups the mean
# CPU time (user and system) of a run. rxjs, prettier, bun and deno are
# installed from npm into the scratch directory; a peer that cannot be
# installed or started is skipped.
#
# Usage: bench/language.sh [runs]
# Environment: QV_BIN (default build/qv), BENCH_SCRATCH (reuse a scratch
# directory, e.g. to keep the npm installation between runs), BENCH_GROUPS
# (the groups to run, separated by spaces; default all).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
runs="${1:-5}"
source "$root/bench/common.sh"
bench_setup language hyperfine node python3 /usr/bin/time

if [ ! -d "$scratch/tools/node_modules/rxjs/src" ] || [ ! -d "$scratch/tools/node_modules/prettier" ]; then
  npm install --prefix "$scratch/tools" --no-audit --no-fund --loglevel=error rxjs@7.8.2 prettier@3 >&2
fi
setup_peers
tsc="$root/node_modules/typescript/bin/tsc"
prettier="$scratch/tools/node_modules/.bin/prettier"
export XDG_CACHE_HOME="$scratch/cache"

# The two projects. Both carry a tsconfig.json with qv's default options, so
# that every checker sees the same settings; qv reads it as well.
rm -rf "$scratch/starter" "$scratch/rxjs" "$scratch/rxjs-loop"
(cd "$scratch" && "$qv" init starter >/dev/null)
mkdir -p "$scratch/rxjs"
cp -r "$scratch/tools/node_modules/rxjs/src" "$scratch/rxjs/src"
cat >"$scratch/rxjs/tsconfig.json" <<'JSON'
{
  "compilerOptions": {
    "target": "ES2022", "module": "ESNext", "moduleResolution": "Bundler", "lib": ["ES2022"],
    "strict": true, "allowJs": true, "checkJs": true, "allowImportingTsExtensions": true,
    "skipDefaultLibCheck": true, "noEmit": true, "types": []
  },
  "include": ["src/**/*.ts"]
}
JSON
echo '{}' >"$scratch/rxjs/.prettierrc"
echo '{}' >"$scratch/starter/.prettierrc"
rm -rf "$scratch/nested" "$scratch/large" "$scratch/dense" && mkdir -p "$scratch/nested" "$scratch/large"
sed 's/"src\/\*\*\/\*.ts"/"nested.ts"/' "$scratch/rxjs/tsconfig.json" >"$scratch/nested/tsconfig.json"
python3 -c 'print("export const a = " + "[" * 500 + "]" * 500 + ";")' >"$scratch/nested/nested.ts"
python3 -c '
for i in range(28000):
    print(f"function f{i}(a,b){{if(a){{return  b}}else{{return [a,b].map(x=>x+{i})}}}}")' \
  >"$scratch/large/large.ts"
echo '{}' >"$scratch/large/.prettierrc"
mkdir -p "$scratch/dense"
python3 -c '
for i in range(15000):
    print(f"export const o{i}={{a:[{i},{{b:f(g({i}),h([1,2,{{c:x=>x*{i}}}]))}}],d:k?{i}:[{i}]}};")' \
  >"$scratch/dense/dense.ts"
echo '{}' >"$scratch/dense/.prettierrc"
# Real-world sources of the given size in one file: rxjs' files, repeated.
for size in 1 5; do
  mkdir -p "$scratch/concat-${size}mb"
  python3 - "$scratch/tools/node_modules/rxjs/src" "$size" >"$scratch/concat-${size}mb/all.ts" <<'PY'
import pathlib, sys
files = sorted(pathlib.Path(sys.argv[1]).rglob("*.ts"))
left = int(sys.argv[2]) << 20
while left > 0:
    for path in files:
        text = path.read_text()
        sys.stdout.write(text)
        left -= len(text)
        if left <= 0:
            break
PY
  echo '{}' >"$scratch/concat-${size}mb/.prettierrc"
done

results="$scratch/results"
rm -rf "$results" && mkdir -p "$results"

# measure GROUP PROJECT NAME COMMAND...: adds one tool to a group.
# group_prepare[GROUP] runs before every run of the group's commands.
declare -A group_names group_commands group_prepare
measure() {
  group_names[$1]+="$3"$'\n'
  group_commands[$1]+="cd '$scratch/$2' && $4"$'\n'
}
for project in starter rxjs; do
  measure "check-$project" "$project" qv "'$qv' check"
  measure "check-$project" "$project" tsc "node '$tsc' --noEmit -p ."
  if [ -n "$deno" ]; then
    # Extension-less relative imports are TypeScript's convention, not deno's.
    measure "check-$project" "$project" deno "'$deno' check --quiet --sloppy-imports \$(find . -name '*.ts' -not -name 'qv.d.ts')"
  fi
  measure "fmt-$project" "$project" qv "'$qv' fmt --check"
  measure "fmt-$project" "$project" prettier "'$prettier' --check --log-level silent ."
  if [ -n "$deno" ]; then
    # Not --quiet: with it, deno stops at the first file that is not formatted.
    measure "fmt-$project" "$project" deno "'$deno' fmt --check . >/dev/null 2>&1"
  fi
done
measure check-nested nested qv "'$qv' check"
measure check-nested nested tsc "node '$tsc' --noEmit -p ."
measure fmt-large large qv "'$qv' fmt --check"
measure fmt-large large prettier "'$prettier' --check --log-level silent ."
for project in dense concat-1mb concat-5mb; do
  measure "fmt-$project" "$project" qv "'$qv' fmt --check"
  measure "fmt-$project" "$project" prettier "'$prettier' --check --log-level silent ."
done
[ -n "$deno" ] || echo "deno unavailable: skipped" >&2
# qv keeps check results and parsed files in the user cache: the cold rows
# start without them.
cold="rm -rf '$XDG_CACHE_HOME/qv-runtime/checks' '$XDG_CACHE_HOME/qv-runtime/trees'"
group_prepare[check-starter]="$cold"
group_prepare[check-rxjs]="$cold"

# The edit loop on rxjs: a rerun with nothing changed, and a rerun after one
# source file changed inside a function (a new statement every run), beside
# tsc's full check and tsc --incremental, which keeps its state in its own file.
# These rows give the checkers the DOM's names, which rxjs uses: it then checks
# clean, as a project in an edit loop mostly does. (Without them it has dozens
# of names that do not resolve, past the checker's ten spelling suggestions,
# and qv rechecks in full.)
mkdir -p "$scratch/rxjs-loop"
cp -r "$scratch/rxjs/src" "$scratch/rxjs-loop/src"
sed 's/"lib": \["ES2022"\]/"lib": ["ES2022", "DOM"]/' "$scratch/rxjs/tsconfig.json" >"$scratch/rxjs-loop/tsconfig.json"
measure check-rxjs-unchanged rxjs-loop qv "'$qv' check"
measure check-rxjs-unchanged rxjs-loop tsc "node '$tsc' --noEmit -p ."
measure check-rxjs-edited rxjs-loop qv "'$qv' check"
measure check-rxjs-edited rxjs-loop tsc "node '$tsc' --noEmit -p ."
measure check-rxjs-edited rxjs-loop tsc-incremental \
  "node '$tsc' --noEmit -p . --incremental --tsBuildInfoFile '$scratch/rxjs.tsbuildinfo'"
edited="$scratch/rxjs-loop/src/internal/operators/map.ts"
group_prepare[check-rxjs-edited]="sed -i '/^void [0-9]*;\$/d' '$edited' && echo \"void 1\$(date +%N);\" >>'$edited'"

groups=(check-starter check-rxjs check-rxjs-unchanged check-rxjs-edited fmt-starter fmt-rxjs
  check-nested fmt-large fmt-dense fmt-concat-1mb fmt-concat-5mb)
[ -z "${BENCH_GROUPS:-}" ] || read -ra groups <<<"$BENCH_GROUPS"
for group in "${groups[@]}"; do
  mapfile -t names < <(printf '%s' "${group_names[$group]}")
  mapfile -t commands < <(printf '%s' "${group_commands[$group]}")
  args=()
  for i in "${!names[@]}"; do
    args+=(--command-name "${names[$i]}" "${commands[$i]}")
    # Peak memory of one run; the exit status is the verdict, not a failure here.
    /usr/bin/time -f "%M" -o "$results/$group-${names[$i]}.rss" bash -c "${commands[$i]}" \
      >/dev/null 2>&1 || true
  done
  echo "== $group"
  prepare=()
  [ -z "${group_prepare[$group]:-}" ] || prepare=(--prepare "${group_prepare[$group]}")
  hyperfine --warmup 1 --runs "$runs" --ignore-failure --style basic "${prepare[@]}" \
    --export-json "$results/$group.json" "${args[@]}" >/dev/null
done

report - "$results" "${groups[@]}" <<'EOF'
import os, sys
from report import cpu_means, medians, print_table
results = sys.argv[1]
for group in sys.argv[2:]:
    def rss(name):
        kb = open(os.path.join(results, f"{group}-{name}.rss")).read().split()[-1]
        return f" {int(kb) / 1024:8.1f} MiB"
    print_table(medians(os.path.join(results, group + ".json")), f"{group}: median wall time, peak memory",
                qv_of=lambda name: "qv", extra=rss, digits=1)
    if group.startswith("fmt-"):
        print_table(cpu_means(os.path.join(results, group + ".json")), f"{group}: mean CPU time",
                    qv_of=lambda name: "qv", digits=1)
EOF
