#!/usr/bin/env bash
# Node built-ins: the time of four operations inside one script, qv beside
# node and bun (and deno where it installs) running the same script:
#   read     fs.readFileSync of 1,000 small files (as text);
#   codec    a 16 MB Buffer to base64 and back, and to hex and back;
#   sha256   createHash("sha256") over 64 MB, fed in 1 MB pieces;
#   gzip     zlib.gzipSync of 16 MB of text.
# Each runtime runs the script once per round (start-up not counted); the
# table gives each operation's median over the rounds and qv/peer ratios
# (below 1: qv is faster).
#
# Usage: bench/node_core.sh [rounds]
# Environment: QV_BIN (default build/qv), BENCH_SCRATCH (reuse a scratch directory).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
rounds="${1:-7}"
source "$root/bench/common.sh"
bench_setup node_core node python3

mkdir -p "$scratch/files"
node -e '
const fs = require("fs");
for (let i = 0; i < 1000; i++) fs.writeFileSync(`${process.argv[1]}/files/f${i}.txt`, `file ${i} `.repeat(20));
' "$scratch"

cat >"$scratch/ops.mjs" <<'JS'
import fs from "node:fs";
import crypto from "node:crypto";
import zlib from "node:zlib";
const dir = process.argv[2];
const now = () => Number(process.hrtime.bigint()) / 1e6;
const time = (name, fn) => {
  const start = now();
  const check = fn();
  console.log(`${name} ${(now() - start).toFixed(3)} ${check}`);
};
time("read", () => {
  let total = 0;
  for (let i = 0; i < 1000; i++) total += fs.readFileSync(`${dir}/files/f${i}.txt`, "utf8").length;
  return total;
});
const big = Buffer.alloc(16 * 1024 * 1024);
for (let i = 0; i < big.length; i++) big[i] = (i * 131) & 255;
time("codec", () => {
  const base64 = big.toString("base64");
  const hex = big.toString("hex");
  return Buffer.from(base64, "base64").equals(big) && Buffer.from(hex, "hex").equals(big);
});
const piece = Buffer.alloc(1024 * 1024, 7);
time("sha256", () => {
  const hash = crypto.createHash("sha256");
  for (let i = 0; i < 64; i++) hash.update(piece);
  return hash.digest("hex").slice(0, 8);
});
const text = Buffer.from("The quick brown fox jumps over the lazy dog; ".repeat(16 * 1024 * 1024 / 45));
time("gzip", () => zlib.gzipSync(text).length > 0);
JS

setup_peers

add qv "'$qv' run '$scratch/ops.mjs' '$scratch'"
add node "node '$scratch/ops.mjs' '$scratch'"
add_peer "$bun" bun "'$bun' '$scratch/ops.mjs' '$scratch'"
add_peer "$deno" deno "'$deno' run -q -A '$scratch/ops.mjs' '$scratch'"

take_turns "$rounds" operation read codec sha256 gzip
