#!/usr/bin/env python3
"""Save-to-output latency of watch modes: the driver of bench/watch.sh.

For each tool: writes app.js printing "tick 0", starts the tool's watch mode
on it and waits for that line; then, edits times over, waits for the tool to
settle, rewrites app.js to print "tick N" and measures the time from the
moment the file is closed to the moment the line "tick N" arrives on the
tool's standard output. The pause before each edit is drawn at random
between two bounds, so that no tool's polling period can line up with the
edits. Prints each tool's median, quartiles and the first tool's (qv's)
median over it, qv/peer.

Usage: watch_latency.py --dir DIR --edits N [--pause LOW HIGH] \
           --tool NAME 'COMMAND' [--tool NAME 'COMMAND' ...]
"""
import argparse
import os
import queue
import random
import shlex
import signal
import statistics
import subprocess
import sys
import threading

from report import ratio
import time

TIMEOUT = 30


def write_script(path, n):
    with open(path, "w") as f:
        f.write(f'console.log("tick {n}");\n')


def wait_for(lines, token, deadline):
    """The arrival time of the first line holding token, skipping older lines."""
    while True:
        left = deadline - time.monotonic()
        if left <= 0:
            raise TimeoutError(f"no {token!r} within {TIMEOUT}s")
        try:
            arrived, line = lines.get(timeout=left)
        except queue.Empty:
            continue
        if line is None:
            raise EOFError(f"output ended before {token!r}")
        if line.strip().endswith(token):
            return arrived


def measure(command, directory, edits, pause):
    script = os.path.join(directory, "app.js")
    write_script(script, 0)
    proc = subprocess.Popen(shlex.split(command), cwd=directory, stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL,
                            start_new_session=True)
    lines = queue.Queue()

    def read():
        for raw in proc.stdout:
            lines.put((time.monotonic(), raw.decode(errors="replace")))
        lines.put((time.monotonic(), None))

    threading.Thread(target=read, daemon=True).start()
    latencies = []
    try:
        wait_for(lines, "tick 0", time.monotonic() + TIMEOUT)
        for n in range(1, edits + 1):
            time.sleep(random.uniform(*pause))
            write_script(script, n)
            saved = time.monotonic()
            latencies.append(wait_for(lines, f"tick {n}", saved + TIMEOUT) - saved)
    finally:
        os.killpg(proc.pid, signal.SIGKILL)
        proc.wait()
    return latencies


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", required=True)
    parser.add_argument("--edits", type=int, default=15)
    parser.add_argument("--pause", type=float, nargs=2, default=(0.4, 0.7),
                        metavar=("LOW", "HIGH"), help="seconds before each edit")
    parser.add_argument("--tool", nargs=2, action="append", metavar=("NAME", "COMMAND"),
                        required=True)
    args = parser.parse_args()

    print(f"{'tool':<22}{'median':>10}{'q1':>10}{'q3':>10}{'qv/peer':>9}  ({args.edits} edits)")
    reference = None
    for name, command in args.tool:
        try:
            latencies = measure(command, args.dir, args.edits, args.pause)
        except (TimeoutError, EOFError, OSError) as error:
            print(f"{name:<22}  failed: {error}")
            continue
        ms = sorted(1000 * x for x in latencies)
        median = statistics.median(ms)
        q1, _, q3 = statistics.quantiles(ms, n=4)
        reference = reference or median
        print(f"{name:<22}{median:>8.1f}ms{q1:>8.1f}ms{q3:>8.1f}ms{ratio(reference, median):>9.2f}",
              flush=True)


if __name__ == "__main__":
    sys.exit(main())
