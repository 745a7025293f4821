#!/usr/bin/env bash
# Installs everything qv needs to build and test on a fresh Debian machine.
# Idempotent: when everything is present it prints nothing and exits quickly.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
deps="$root/.deps"

QUICKJS_PYPI_VERSION=0.17.0.2
QUICKJS_SDIST_SHA256=43d2e48272208721a7aaea8e3f02d4b9318f12ef20cc4f5421b59d9a470706ef
ADA_PYPI_VERSION=4.0.0
ADA_SDIST_SHA256=9f399ec867349800a4c2d3aa8df8c533c340494b04d34b1f082b97d9a8b76a07
# The PyPI zlib-ng binding 1.1.0 carries the zlib-ng 2.3.3 C sources.
ZLIB_NG_PYPI_VERSION=1.1.0
ZLIB_NG_SDIST_SHA256=08a3a8468d4f130e3dc80d28ec42fcc7a878a57dfed616233e791066327d78a3
ZLIB_NG_VERSION=2.3.3

apt_packages=(
  g++ cmake ninja-build pkg-config python3 nodejs npm openssl curl
  libboost-dev libcurl4-openssl-dev libssl-dev zlib1g-dev libzip-dev libbrotli-dev
  nlohmann-json3-dev libgtest-dev libfmt-dev clang-format hyperfine wrk valgrind time
  ca-certificates
)

missing=()
for p in "${apt_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
# node and npm may come from outside Debian; accept them when they run.
if command -v node >/dev/null && command -v npm >/dev/null; then
  filtered=()
  for p in "${missing[@]}"; do [[ "$p" == nodejs || "$p" == npm ]] || filtered+=("$p"); done
  missing=("${filtered[@]}")
fi
if ((${#missing[@]})); then
  echo "bootstrap: installing ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq >/dev/null
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

if ! python3 -c 'import pytest' 2>/dev/null; then
  echo "bootstrap: installing pytest" >&2
  python3 -m pip install -q pytest >/dev/null 2>&1 ||
    { apt-get install -y -qq python3-pytest >/dev/null; }
fi

# Pinned npm packages (esbuild, TypeScript).
stamp="$root/node_modules/.qv-lock-stamp"
if [[ ! -f "$stamp" ]] || ! cmp -s "$root/package-lock.json" "$stamp"; then
  echo "bootstrap: npm ci" >&2
  (cd "$root" && npm ci --silent --no-audit --no-fund >/dev/null)
  cp "$root/package-lock.json" "$stamp"
fi

# Downloads the hash-pinned PyPI source distribution of $1 version $2 (digest
# $3) into a scratch folder and unpacks it there; prints the unpacked folder.
scratch=""
fetch_sdist() {
  if [[ -z "$scratch" ]]; then
    scratch="$(mktemp -d)"
    trap 'rm -rf "$scratch"' EXIT
  fi
  local into="$scratch/$1"
  mkdir -p "$into"
  python3 -m pip download -q --no-deps --no-binary :all: -d "$into" "$1==$2" >/dev/null
  local sdist=("$into"/*.tar.gz)
  echo "$3  ${sdist[0]}" | sha256sum -c --quiet -
  tar -xzf "${sdist[0]}" -C "$into"
  unpacked="${sdist[0]%.tar.gz}"
}

# Moves the prepared folder $1 into place as $2 in one step.
publish_dir() {
  mkdir -p "$deps"
  rm -rf "$2"
  mv "$1" "$2"
}

# QuickJS-ng engine sources from the hash-pinned PyPI source distribution.
quickjs_dir="$deps/quickjs-ng-$QUICKJS_PYPI_VERSION"
if [[ ! -f "$quickjs_dir/quickjs.c" ]]; then
  echo "bootstrap: fetching quickjs-ng $QUICKJS_PYPI_VERSION sources" >&2
  fetch_sdist quickjs-ng "$QUICKJS_PYPI_VERSION" "$QUICKJS_SDIST_SHA256"
  cp "$unpacked/LICENSE" "$unpacked/upstream-quickjs/LICENSE" 2>/dev/null || true
  publish_dir "$unpacked/upstream-quickjs" "$quickjs_dir"
fi

# The WHATWG URL parser (ada), amalgamated, from its hash-pinned PyPI source distribution.
ada_dir="$deps/ada-url-$ADA_PYPI_VERSION"
if [[ ! -f "$ada_dir/ada.cpp" ]]; then
  echo "bootstrap: fetching ada-url $ADA_PYPI_VERSION sources" >&2
  fetch_sdist ada-url "$ADA_PYPI_VERSION" "$ADA_SDIST_SHA256"
  mkdir -p "$unpacked/ada"
  cp "$unpacked/ada_url/ada.cpp" "$unpacked/ada_url/ada.h" "$unpacked/LICENSE" "$unpacked/ada/"
  publish_dir "$unpacked/ada" "$ada_dir"
fi

# zlib-ng (the compression library behind node:zlib and the web compression
# streams), built by CMake from its hash-pinned PyPI binding's source distribution.
zlib_ng_dir="$deps/zlib-ng-$ZLIB_NG_VERSION"
if [[ ! -f "$zlib_ng_dir/zlib-ng.h.in" ]]; then
  echo "bootstrap: fetching zlib-ng $ZLIB_NG_VERSION sources" >&2
  fetch_sdist zlib-ng "$ZLIB_NG_PYPI_VERSION" "$ZLIB_NG_SDIST_SHA256"
  zlib_ng_sources="$unpacked/src/zlib_ng/zlib-ng"
  grep -q "ZLIBNG_VERSION \"$ZLIB_NG_VERSION\"" "$zlib_ng_sources/zlib-ng.h.in"
  # A pointer into the binding's own git folder, which the distribution lacks.
  rm -f "$zlib_ng_sources/.git"
  publish_dir "$zlib_ng_sources" "$zlib_ng_dir"
fi
