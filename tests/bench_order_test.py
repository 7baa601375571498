#!/usr/bin/env python3
"""The bench's fairness and its two rounds (bench/run_bench.py): the order of the contestants
favours none of them, every timed run gets the idle gap, and the table of two rounds marks where
their pass marks disagree. Prints PASS or FAIL lines; exits 1 on a failure."""

import os
import random
import sys
import time

sys.dont_write_bytecode = True  # nothing left in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "bench"))
import run_bench  # noqa: E402

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print(f"FAIL bench_order: {what}")


def fair_order():
    names = ["kestro1", "peer", "floor", "static floor", "x"]
    rng = random.Random(7)
    firsts = {name: 0 for name in names}
    before = {name: set() for name in names}  # whom each ran right after, in an iteration
    cycles = 8
    for i in range(cycles * len(names)):
        order = run_bench.fair_order(names, i, rng)
        last = None
        check(sorted(order) == sorted(names), f"iteration {i} runs each contestant once: {order}")
        firsts[order[0]] += 1
        for name in order:
            if last is not None:
                before[name].add(last)
            last = name
    check(all(count == cycles for count in firsts.values()),
          f"each contestant first equally often: {firsts}")
    # A fixed cycle puts one contestant always right after the same one (the start floor after
    # KESTRO1's first page, which ends on the lone Esc's wait): shuffled, none has one neighbour.
    check(all(len(others) > 1 for others in before.values()),
          f"no contestant always follows the same one: {before}")


def idle_gap():
    gap = run_bench.IdleGap(0.02)
    gap.ended()
    gap.wait("a")
    gap.ended(time.perf_counter() - 1.0)  # a run that ended long ago: no wait
    gap.wait("b")
    medians = gap.medians()
    check(medians["a"] >= 0.02, f"a run starts the gap after the one before: {medians}")
    check(medians["b"] >= 1.0, f"a longer idle time is kept as it was: {medians}")


def two_rounds():
    fmt = run_bench.fmt_time

    def rows(ours, floor):
        return [run_bench.row("Space", "≤ 1.15 × floor", fmt, ours, floor=floor,
                              floor_name="page floor", met=lambda v, p, fr: fr <= 1.15),
                run_bench.row("Up", "≤ 1.15 × floor", fmt, ours, floor=floor,
                              floor_name="page floor", met=lambda v, p, fr: fr <= 1.15)]
    table, disagree = run_bench.combined([rows(100e-6, 100e-6), rows(130e-6, 100e-6)])
    check(disagree == ["Space", "Up"], f"the figures whose marks disagree are named: {disagree}")
    check(table[0][2] == "100 µs ✓ (130 µs ✗ missed)",
          f"each round's figure carries its own mark where they disagree: {table[0][2]!r}")
    check(table[0][5] == "page floor: 100 µs", f"a figure the same in both stands once: "
          f"{table[0][5]!r}")
    table, disagree = run_bench.combined([rows(100e-6, 100e-6), rows(110e-6, 100e-6)])
    check(disagree == [] and table[0][2] == "100 µs (110 µs) ✓",
          f"agreeing rounds: both figures, one mark: {table[0][2]!r} {disagree}")


fair_order()
idle_gap()
two_rounds()
if failures:
    sys.exit(1)
print("PASS bench_order")
