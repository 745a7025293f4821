#!/usr/bin/env python3
"""Medians and ratios of hyperfine results, shared by every benchmark.

Every ratio is stated as qv/peer: below 1 means qv is faster.

As a command:
    report.py RESULTS.json [--qv NAME] [--title TEXT]
prints each command's median wall time and, with --qv, qv/peer beside every
other row (NAME is qv's row).

As a module (the benchmarks run their own rows with PYTHONPATH=bench):
    medians(path)            {command: median wall time in seconds}
    cpu_means(path)          {command: mean CPU time (user + system) in seconds}
    ratio(qv, peer)          qv / peer
    ratio_row(qv, peer, m)   "qv / peer = 0.42" from the medians m
    print_table(m, title, qv_of=..., extra=...)
                             one row per command: median in ms, an optional
                             extra column, and qv/peer against the row qv_of
                             names (None: no ratio on that row).
    print_operations(path, names, ops, unit)
                             for benchmarks that time operations inside each
                             runtime: lines "RUNTIME OP MS CHECK" in path, one
                             row per operation with each runtime's median and
                             qv/peer; a warning where the checks differ.
"""
import argparse
import collections
import json
import statistics


def results(path):
    with open(path) as f:
        return json.load(f)["results"]


def medians(path):
    return {r["command"]: statistics.median(r["times"]) for r in results(path)}


def cpu_means(path):
    return {r["command"]: r["user"] + r["system"] for r in results(path)}


def ratio(qv, peer):
    return qv / peer


def ratio_row(qv, peer, m, width=0):
    return f"{qv:{width}s} / {peer} = {ratio(m[qv], m[peer]):.2f}"


def print_table(m, title, qv_of=lambda name: None, extra=lambda name: "", digits=2):
    width = max(len(name) for name in m)
    print(f"\n{title}")
    for name, median in m.items():
        mine = qv_of(name)
        cell = "" if mine is None or mine == name else f"  qv/{name} = {ratio(m[mine], median):.2f}"
        print(f"  {name:{width}s} {median * 1000:9.{digits}f} ms{extra(name)}{cell}")


def print_operations(path, names, ops, unit):
    times = collections.defaultdict(list)
    checks = collections.defaultdict(set)
    with open(path) as f:
        for line in f:
            runtime, op, ms, check = line.split()
            times[(runtime, op)].append(float(ms))
            checks[op].add(check)
    names = [n for n in names if any(r == n for r, _ in times)]
    width = max(len(op) for op in ops) + 1
    for op in ops:
        if len(checks[op]) != 1:
            print(f"warning: {op} results differ between runtimes: {checks[op]}")
    print(f"\nmedian ms per {unit}" + "".join(f"  {n:>9s}" for n in names)
          + "".join(f"  qv/{n:<5s}" for n in names[1:]))
    for op in ops:
        medians = {n: statistics.median(times[(n, op)]) for n in names}
        row = f"  {op:{width}s}" + "".join(f"  {medians[n]:9.2f}" for n in names)
        row += "".join(f"  {ratio(medians['qv'], medians[n]):8.2f}" for n in names[1:])
        print(row)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("results")
    parser.add_argument("--qv", help="qv's row: adds qv/peer to every other row")
    parser.add_argument("--title", default="median wall time:")
    args = parser.parse_args()
    print_table(medians(args.results), args.title, qv_of=lambda name: args.qv)


if __name__ == "__main__":
    main()
