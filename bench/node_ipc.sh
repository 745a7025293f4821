#!/usr/bin/env bash
# The channel of a forked child: the time of three exchanges inside one
# script, qv beside node (and bun, where it installs) running the same script,
# each forking a child of its own kind:
#   pingpong  10,000 round trips of a small message, one at a time;
#   stream    100,000 small messages one way, then the child's one answer;
#   large     64 round trips of a 1 MB message.
# Each runtime runs the script once per round (start-up and the child's
# start-up not counted); the table gives each exchange's median over the
# rounds and qv/peer ratios (below 1: qv is faster).
#
# Usage: bench/node_ipc.sh [rounds]
# Environment: QV_BIN (default build/qv), BENCH_SCRATCH (reuse a scratch directory).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
rounds="${1:-5}"
source "$root/bench/common.sh"
bench_setup node_ipc node python3

cat >"$scratch/child.mjs" <<'JS'
let counted = 0;
process.on("message", (message) => {
  if (message === "count") return process.send(counted);
  if (typeof message === "number") return counted++;
  process.send(message);
});
JS

cat >"$scratch/ipc.mjs" <<'JS'
import { fork } from "node:child_process";
const child = fork(new URL("./child.mjs", import.meta.url).pathname);
const now = () => Number(process.hrtime.bigint()) / 1e6;
const answer = () => new Promise((resolve) => child.once("message", resolve));
const time = async (name, fn) => {
  const start = now();
  const check = await fn();
  console.log(`${name} ${(now() - start).toFixed(3)} ${check}`);
};
await answer(child.send("ready"));
await time("pingpong", async () => {
  let last;
  for (let i = 0; i < 10000; i++) {
    child.send({ i, text: "ping" });
    last = await answer();
  }
  return last.i;
});
await time("stream", async () => {
  for (let i = 0; i < 100000; i++) child.send(i);
  child.send("count");
  return await answer();
});
const large = "x".repeat(1024 * 1024);
await time("large", async () => {
  let length = 0;
  for (let i = 0; i < 64; i++) {
    child.send(large);
    length += (await answer()).length;
  }
  return length;
});
child.disconnect();
JS

setup_peers

add qv "'$qv' run '$scratch/ipc.mjs'"
add node "node '$scratch/ipc.mjs'"
add_peer "$bun" bun "'$bun' '$scratch/ipc.mjs'"

take_turns "$rounds" exchange pingpong stream large
