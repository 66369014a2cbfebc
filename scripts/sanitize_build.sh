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
if command -v clang >/dev/null && command -v clang++ >/dev/null; then
  compilers=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
fi
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAMARIND_SANITIZE=ON \
  -DTAMARIND_BUILD_BENCH=OFF "${compilers[@]}"
cmake --build "$dir" --parallel "$jobs"
