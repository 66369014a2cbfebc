#!/usr/bin/env bash
# Runs every benchmark program once and writes docs/performance.md from the
# results. Usage: bash scripts/bench_all.sh [BUILD_DIR] [MIN_TIME_SECONDS]
# The build folder must have been configured with -DTAMARIND_BUILD_BENCH=ON.
# Window and OpenGL benchmarks need a display: run it under xvfb-run -a.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
min_time=${2:-0.2}
out="$build/bench-results"
rm -rf "$out"
mkdir -p "$out"
shopt -s nullglob
benches=("$build"/bench/bench_*)
[ ${#benches[@]} -gt 0 ] || { echo "no benchmarks in $build/bench (configure with -DTAMARIND_BUILD_BENCH=ON)" >&2; exit 2; }
for b in "${benches[@]}"; do
  [ -x "$b" ] || continue
  name=$(basename "$b")
  echo "== $name" >&2
  # Some benchmarks write diagnostics into their working folder: keep those
  # with the results, not in the checkout.
  if ! (cd "$out" && "$b" --benchmark_min_time="$min_time" --benchmark_format=json --benchmark_out="$out/$name.json" \
      --benchmark_out_format=json >/dev/null 2>"$out/$name.err"); then
    echo "   failed (see $out/$name.err)" >&2
  fi
done
python3 "$root/scripts/bench_report.py" "$out" "$min_time" > "$root/docs/performance.md"
echo "wrote docs/performance.md" >&2
