#!/usr/bin/env bash
# Configures and builds the checked build: everything under AddressSanitizer
# and UndefinedBehaviorSanitizer, with Clang when it is installed (then the
# fuzz targets under tests/fuzz are built too), else with the default
# compiler. Benchmarks are left out.
#   sanitize_build.sh BUILD_DIR [JOBS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:?usage: sanitize_build.sh BUILD_DIR [JOBS]}
jobs=${2:-$(nproc)}
compilers=()
# Line tables are all the sanitizers' reports need; full debug information
# made the checked build several gigabytes larger.
debug=-g1
if command -v clang >/dev/null && command -v clang++ >/dev/null; then
  compilers=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
  debug=-gline-tables-only
fi
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAMARIND_SANITIZE=ON \
  -DTAMARIND_BUILD_BENCH=OFF "${compilers[@]}" \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 $debug -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 $debug -DNDEBUG"
cmake --build "$dir" --parallel "$jobs"
