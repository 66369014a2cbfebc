#!/usr/bin/env python3
"""Writes docs/performance.md from the JSON files scripts/bench_all.sh leaves."""
import json
import os
import sys

folder, min_time = sys.argv[1], sys.argv[2]
build_type = "unknown"
try:
    with open(os.path.join(folder, "..", "CMakeCache.txt"), encoding="utf-8") as f:
        for line in f:
            if line.startswith("CMAKE_BUILD_TYPE:"):
                build_type = line.split("=", 1)[1].strip()
except OSError:
    pass
runs = []
for name in sorted(os.listdir(folder)):
    if not (name.startswith("bench_") and name.endswith(".json")):
        continue
    try:
        with open(os.path.join(folder, name), encoding="utf-8") as f:
            runs.append((name[:-5], json.load(f)))
    except (OSError, ValueError):
        runs.append((name[:-5], None))

context = next((r["context"] for _, r in runs if r and "context" in r), {})
load = os.getloadavg()[0] if hasattr(os, "getloadavg") else 0.0


def figure(value, unit):
    ns = value * {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}[unit]
    for scale, name in ((1e9, "s"), (1e6, "ms"), (1e3, "µs")):
        if ns >= scale:
            return f"{ns / scale:.3g} {name}"
    return f"{ns:.3g} ns"


def counter(value):
    if abs(value) >= 1e9:
        return f"{value / 1e9:.3g} G"
    if abs(value) >= 1e6:
        return f"{value / 1e6:.3g} M"
    if abs(value) >= 1e3:
        return f"{value / 1e3:.3g} k"
    return f"{value:.3g}"


skip = {"name", "run_name", "run_type", "repetitions", "repetition_index", "threads", "iterations", "real_time",
        "cpu_time", "time_unit", "family_index", "per_family_instance_index", "aggregate_name", "aggregate_unit",
        "label", "error_occurred", "error_message"}
print("# Performance")
print()
print("Today's figures, from one run of every benchmark program under `bench/`:")
print()
print(f"    xvfb-run -a bash scripts/bench_all.sh build {min_time}")
print()
print(f"Run on {context.get('date', 'an unknown date')}, {context.get('num_cpus', '?')} CPUs at "
      f"{context.get('mhz_per_cpu', '?')} MHz, a {build_type} build, load average {load:.1f} at the end of the run. Times are per iteration; the counters are the "
      "benchmark's own (for example `guest_MIPS`, `x_software`). A loaded machine makes every time longer: compare "
      "figures of one run with each other, and ratios to a peer measured in the same run.")
print()
for name, run in runs:
    print(f"## {name}")
    print()
    if not run or not run.get("benchmarks"):
        print("No result (the program failed or needs what this machine lacks).")
        print()
        continue
    print("| Benchmark | Time | CPU | Counters |")
    print("| --- | --- | --- | --- |")
    for b in run["benchmarks"]:
        if b.get("error_occurred"):
            print(f"| {b['name']} | skipped: {b.get('error_message', '')} | | |")
            continue
        unit = b.get("time_unit", "ns")
        extra = ", ".join(f"{k} {counter(v)}" for k, v in b.items() if k not in skip and isinstance(v, (int, float)))
        print(f"| {b['name']} | {figure(b['real_time'], unit)} | {figure(b['cpu_time'], unit)} | {extra} |")
    print()
