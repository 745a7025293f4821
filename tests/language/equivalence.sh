#!/usr/bin/env bash
# Compares qv fmt and qv check with TypeScript 5.9.3 run under node through the
# same service script (tests/language/reference.js), on code that no one here
# wrote: the TypeScript sources that the npm package rxjs ships in src/.
#
#   tests/language/equivalence.sh [scratch directory]
#
# QV_BIN selects the qv to test (default build/qv); RXJS_VERSION the package.
# Installs rxjs into the scratch directory, never into the repository.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
qv="$(realpath "${QV_BIN:-$root/build/qv}")"
reference="$root/tests/language/reference.js"
scratch="${1:-$(mktemp -d /tmp/qv-equivalence-XXXXXX)}"
version="${RXJS_VERSION:-7.8.2}"
mkdir -p "$scratch"
echo "scratch: $scratch"
# qv keeps check results in a cache of this run's own, which the edit steps use.
export XDG_CACHE_HOME="$scratch/cache"
rm -rf "$XDG_CACHE_HOME"

if [ ! -d "$scratch/npm/node_modules/rxjs/src" ]; then
  npm install --prefix "$scratch/npm" --no-audit --no-fund --loglevel=error "rxjs@$version" >&2
fi
sources="$scratch/npm/node_modules/rxjs/src"
echo "rxjs $version: $(find "$sources" -name '*.ts' | wc -l) TypeScript files"

failures=0
pass() { echo "same: $1"; }
fail() { echo "DIFFERENT: $1"; failures=$((failures + 1)); }

# fresh NAME: a copy of rxjs' sources at $scratch/NAME/{qv,node}, the same for both.
fresh() {
  rm -rf "$scratch/$1"
  mkdir -p "$scratch/$1"
  cp -r "$sources" "$scratch/$1/qv"
  cp -r "$sources" "$scratch/$1/node"
}

# compare LABEL DIR ARGS...: runs qv and the reference with ARGS in DIR/qv and
# DIR/node; standard output, standard error and exit status must match.
compare() {
  local label="$1" dir="$2"
  shift 2
  local qv_status=0 node_status=0
  (cd "$dir/qv" && "$qv" "$@" >"$dir/qv.out" 2>"$dir/qv.err") || qv_status=$?
  (cd "$dir/node" && node "$reference" "$@" >"$dir/node.out" 2>"$dir/node.err") || node_status=$?
  if [ "$qv_status" = "$node_status" ] && cmp -s "$dir/qv.out" "$dir/node.out" &&
    cmp -s "$dir/qv.err" "$dir/node.err"; then
    pass "$label (exit $qv_status, $(wc -l <"$dir/qv.out") + $(wc -l <"$dir/qv.err") lines)"
  else
    fail "$label (exit $qv_status vs $node_status)"
    diff <(cat "$dir/qv.out" "$dir/qv.err") <(cat "$dir/node.out" "$dir/node.err") | head -20 || true
  fi
}

# same_trees LABEL DIR: the qv and node trees under DIR hold the same files, byte for byte.
same_trees() {
  if diff -r "$2/qv" "$2/node" >/dev/null; then
    pass "$1, file by file"
  else
    fail "$1 differ: diff -r $2/qv $2/node"
  fi
}

# Formatting: which files would change, then the rewritten trees byte for byte.
fresh fmt
compare "fmt --check of rxjs/src" "$scratch/fmt" fmt --check
compare "fmt of rxjs/src" "$scratch/fmt" fmt
same_trees "formatted trees" "$scratch/fmt"
# The same with CR LF line ends and byte order marks on a share of the files.
fresh crlf
for side in qv node; do
  find "$scratch/crlf/$side" -name '*.ts' | sort | awk 'NR % 3 == 0' | while read -r file; do
    sed -i 's/$/\r/' "$file"
  done
  find "$scratch/crlf/$side" -name '*.ts' | sort | awk 'NR % 5 == 0' | while read -r file; do
    printf '\xef\xbb\xbf' | cat - "$file" >"$file.bom" && mv "$file.bom" "$file"
  done
done
compare "fmt of rxjs/src with CR LF and byte order marks" "$scratch/crlf" fmt
same_trees "formatted CR LF trees" "$scratch/crlf"

# The same with every line's indentation removed and spacing disturbed, so
# that nearly every line around the many JSDoc comments is rewritten.
fresh mangled
find "$scratch/mangled" -name '*.ts' -exec perl -0pi -e 's/^[ \t]+//mg; s/, /,/g; s/ = / =  /g' {} +
compare "fmt of rxjs/src with indentation removed" "$scratch/mangled" fmt
same_trees "formatted unindented trees" "$scratch/mangled"

# Checking: the clean sources, then the same with seeded type errors.
fresh check
compare "check of rxjs/src" "$scratch/check" check
for side in qv node; do
  find "$scratch/check/$side" -name '*.ts' | sort | awk 'NR % 25 == 0' | while read -r file; do
    printf '\nexport const seededError: number = "not a number";\n' >>"$file"
  done
  printf 'import { Observable } from "./internal/Observable";\nnew Observable<number>().pipe(1);\n' \
    >"$scratch/check/$side/seeded.ts"
done
compare "check of rxjs/src with seeded errors" "$scratch/check" check
compare "check of named files" "$scratch/check" check internal/Observable.ts seeded.ts

# The edit loop: qv answers from its cache or rechecks only what changed; the
# reference checks in full every time. Without the DOM's names rxjs has dozens
# of names that do not resolve, past the checker's ten spelling suggestions,
# where qv rechecks in full; with them it checks clean and qv rechecks only
# what each edit touched.
# edit LABEL DIR COMMAND: runs COMMAND in DIR/qv and DIR/node, then compares checks.
edit() {
  local label="$1" dir="$2" side
  for side in qv node; do
    (cd "$dir/$side" && eval "$3")
  done
  compare "$label" "$dir" check
}
compare "unchanged recheck" "$scratch/check" check
edit "recheck after an edit" "$scratch/check" \
  "printf '\nexport const editedLater: string = 1;\n' >>internal/operators/map.ts"
edit "recheck after removing an imported file" "$scratch/check" "rm internal/util/noop.ts"
edit "recheck after mending errors" "$scratch/check" \
  "sed -i 's/export const seededError: number = \"not a number\";//' \$(grep -rl seededError . | head -3)"

fresh loop
for side in qv node; do
  cat >"$scratch/loop/$side/tsconfig.json" <<'JSON'
{"compilerOptions": {"target": "ES2022", "module": "ESNext", "moduleResolution": "Bundler",
  "lib": ["ES2022", "DOM"], "strict": true, "noEmit": true}, "include": ["**/*.ts"]}
JSON
done
compare "check of rxjs/src with the DOM's names" "$scratch/loop" check
edit "recheck after a type error in a function" "$scratch/loop" \
  "sed -i 's/^  return operate(/  const late: number = \"late\";\\n  return operate(/' internal/operators/map.ts"
edit "recheck after misspelt names" "$scratch/loop" \
  "printf '\nexport const misspelt = [operatr, operatr, Subscribr];\n' >>internal/operators/filter.ts"
edit "recheck after removing an imported file" "$scratch/loop" "rm internal/util/noop.ts"
edit "recheck after a directory index resolves the import" "$scratch/loop" \
  "mkdir internal/util/noop && printf 'export function noop(): number { return 1; }\n' >internal/util/noop/index.ts"
edit "recheck after a file shadows the directory index" "$scratch/loop" \
  "printf 'export function noop(): string { return \"\"; }\n' >internal/util/noop.ts"
edit "recheck after a use of Node's API" "$scratch/loop" \
  "printf '\nexport const argumentCount: string = process.argv.length;\n' >>internal/util/identity.ts"
edit "recheck after pinning a module in qv.json" "$scratch/loop" \
  "printf '{\"dependencies\": {\"pinned\": {\"url\": \"https://x/p.mjs\", \"sha256\": \"%064d\"}}}' 0 >qv.json &&
   mkdir -p .qv/modules && printf 'export const pinned = 1;\n' >.qv/modules/\$(printf '%064d' 0).mjs &&
   printf 'import { pinned } from \"pinned\";\nexport const p: string = pinned;\n' >pins.ts"
edit "recheck after a changed tsconfig.json" "$scratch/loop" "sed -i 's/\"strict\": true/\"strict\": false/' tsconfig.json"
edit "recheck after mending errors" "$scratch/loop" \
  "sed -i '/misspelt\\|argumentCount\\|const late/d' internal/operators/filter.ts internal/util/identity.ts internal/operators/map.ts"

echo "$failures difference(s)"
[ "$failures" = 0 ]
