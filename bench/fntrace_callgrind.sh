#!/bin/sh
# Host instructions per frame of the headless spin program under callgrind,
# with the shipped game.toml against one naming no entry (frames 30 to 90).
# Run from the source tree: bench/fntrace_callgrind.sh [build folder]
# TAMARIND_BENCH_INSTALL=<folder> keeps the install and the profiles.
set -e
build=${1:-build}
cmake --build "$build" --parallel 6 --target bench_fntrace_callgrind Ruckus_Zovirarodu
exec "$build/bench/bench_fntrace_callgrind"
