# Sourced by the benchmarks. Installs the peer runtimes bun and deno from npm
# into "$scratch/npm" (once per scratch directory) and finds them; a peer that
# cannot be installed or started is reported missing, and the caller skips it.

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
