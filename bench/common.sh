# Sourced by the benchmarks after setting `root` (the repository). Provides:
#   bench_setup NAME TOOL...  sets `qv` (QV_BIN, default build/qv) and `scratch`
#                             (BENCH_SCRATCH, default a new temporary directory),
#                             and stops unless every TOOL and qv are there;
#   install_peers             installs bun and deno from npm into "$scratch/npm",
#                             once per scratch directory;
#   peer_bin NAME             prints the path of a working peer, or nothing;
#   setup_peers               install_peers, then sets `bun` and `deno` (each
#                             a working peer's path, or empty) and the peers'
#                             environment (deno's cache in the scratch directory,
#                             no colours);
#   add NAME COMMAND [PREP]   adds a timed row (`names`, `commands`, `prepares`:
#                             PREP runs before each timing of that row);
#   add_peer PATH NAME ...    adds the row when the peer's PATH is not empty,
#                             otherwise says that the peer is skipped;
#   expect_output TEXT        stops unless every row's command prints TEXT;
#   row_args                  sets `args`, the rows as hyperfine's arguments;
#   esbuild_setup             sets `esbuild` (the pinned command line) and
#                             `esbuild_flags` (qv's build settings as its
#                             flags), and `run_flags` (what a build that qv
#                             runs at once adds: metadata and a position map);
#   put FILE, settle          write sources for qv's bundle cache (below);
#   start_server, stop_server a background server that prints its port first;
#   time_commands JSON ARGS   hyperfine (no shell, 3 warm-ups, $runs runs) on
#                             ARGS, results to JSON, then each median printed;
#   report ARGS...            python3 with bench/report.py importable (medians,
#                             ratios as qv/peer), e.g. `report - JSON <<'EOF'`.

bench_setup() {
  local name="$1" tool
  shift
  qv="$(realpath "${QV_BIN:-$root/build/qv}")"
  scratch="${BENCH_SCRATCH:-$(mktemp -d "/tmp/qv-bench-$name-XXXXXX")}"
  mkdir -p "$scratch"
  echo "scratch: $scratch"
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "missing $tool" >&2; exit 1; }
  done
  [ -x "$qv" ] || { echo "qv not found at $qv (set QV_BIN)" >&2; exit 1; }
}

install_peers() {
  if [ ! -d "$scratch/npm/node_modules/bun" ] || [ ! -d "$scratch/npm/node_modules/deno" ]; then
    npm install --prefix "$scratch/npm" --no-audit --no-fund --loglevel=error bun deno >&2 ||
      echo "npm install of bun/deno failed; skipping what is missing" >&2
  fi
}

peer_bin() { # name -> path of a working executable, or nothing
  local bin="$scratch/npm/node_modules/.bin/$1"
  [ -x "$bin" ] && "$bin" --version >/dev/null 2>&1 && echo "$bin"
}

setup_peers() {
  install_peers
  bun="$(peer_bin bun || true)"
  deno="$(peer_bin deno || true)"
  export DENO_DIR="$scratch/deno-cache" NO_COLOR=1
}

names=() commands=() prepares=()
add() {
  names+=("$1")
  commands+=("$2")
  prepares+=("${3:-}")
}
add_peer() { # peer path, then add's arguments
  local peer="$1"
  shift
  if [ -n "$peer" ]; then add "$@"; else echo "${1%% *} unavailable: skipped" >&2; fi
}
expect_output() {
  local i out
  for i in "${!names[@]}"; do
    out="$(bash -c "${commands[$i]}" 2>&1)" && [ "$out" = "$1" ] ||
      { echo "${names[$i]} did not print '$1': $out" >&2; exit 1; }
  done
}
# A row's preparation is given to every row once any row has one: hyperfine
# takes either one for all commands or one for each.
row_args() {
  local i prepared=""
  for i in "${!names[@]}"; do [ -z "${prepares[$i]}" ] || prepared=1; done
  args=()
  for i in "${!names[@]}"; do
    [ -z "$prepared" ] || args+=(--prepare "${prepares[$i]:-true}")
    args+=(--command-name "${names[$i]}" "${commands[$i]}")
  done
}

esbuild_setup() {
  esbuild="$root/node_modules/.bin/esbuild"
  [ -x "$esbuild" ] || { echo "esbuild not found at $esbuild (run scripts/bootstrap.sh)" >&2; exit 1; }
  esbuild_flags=(--bundle --format=esm --platform=neutral --target=es2022 --log-level=silent
    --main-fields=module,main --conditions=qv --loader:.mts=ts --loader:.cts=ts)
  run_flags=(--metafile="$scratch/esbuild-meta.json" --sourcemap=inline --sources-content=false)
}

# put FILE writes stdin to FILE unless it holds that text already. qv keeps no
# bundle of sources changed in the last two seconds (a build may not have seen
# them whole), so sources are left alone between runs; settle waits that time
# out when anything was written (or when `written` was set to 1).
written=0
put() {
  local text
  text="$(cat)"
  if [ ! -f "$1" ] || [ "$(cat "$1")" != "$text" ]; then
    printf '%s\n' "$text" >"$1"
    written=1
  fi
}
settle() {
  [ "$written" = 0 ] || sleep 3
  written=0
}

# A server started in the background that prints its port on its first line:
#   start_server NAME COMMAND...  sets `server_pid` and `port`; fails when no
#                                 port appears within 10 s (the server is stopped);
#   stop_server                   stops it and waits for it (also on exit).
server_pid="" port=""
stop_server() {
  if [ -n "$server_pid" ]; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
    server_pid=""
  fi
}
start_server() {
  local name="$1" out="$scratch/$1.out" i
  shift
  # Emptied first: the server's own redirection happens in the background, and
  # a reused scratch directory still holds the port of an earlier run.
  : >"$out"
  "$@" >"$out" 2>"$scratch/$name.err" &
  server_pid=$!
  port=""
  for ((i = 0; i < 100; i++)); do
    port="$(head -n1 "$out" 2>/dev/null | tr -dc 0-9)"
    [ -n "$port" ] && return 0
    sleep 0.1
  done
  stop_server
  return 1
}

report() { PYTHONPATH="$root/bench" python3 "$@"; }

# For scripts that time operations themselves and print "OP MS CHECK" lines:
# runs every added command once a round, the runtimes taking turns so that
# noise touches all alike, then prints the medians per operation.
# Arguments: rounds, the unit of a row ("operation"), the operations.
take_turns() {
  local rounds="$1" unit="$2" round i
  shift 2
  : >"$scratch/times.txt"
  for ((round = 0; round < rounds; round++)); do
    for i in "${!names[@]}"; do
      bash -c "${commands[$i]}" | sed "s/^/${names[$i]} /" >>"$scratch/times.txt"
    done
  done
  report - "$scratch/times.txt" "$unit" "$*" "${names[@]}" <<'PY'
import sys
from report import print_operations
print_operations(sys.argv[1], sys.argv[4:], sys.argv[3].split(), sys.argv[2])
PY
}

time_commands() {
  local json="$1"
  shift
  hyperfine -N --warmup 3 --runs "$runs" --style basic --export-json "$json" "$@"
  python3 "$root/bench/report.py" "$json"
}
