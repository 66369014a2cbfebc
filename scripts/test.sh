#!/usr/bin/env bash
# Sets the machine up, builds everything and runs the whole test suite.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/setup.sh
build=${TAMARIND_BUILD_DIR:-build}
jobs=$(nproc)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" --parallel "$jobs"
cd "$build"
# Window and OpenGL tests need a display; give them a virtual one when the
# machine has none.
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
  xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure --parallel "$jobs" --timeout 600
else
  ctest --output-on-failure --parallel "$jobs" --timeout 600
fi
# Tests and benchmarks write only into their own temporary folders: after the
# run the checkout (the build folder aside) must have nothing changed or new.
cd "$root"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  build_abs=$(cd "$build" && pwd)
  exclude=()
  case "$build_abs/" in "$root"/*) exclude=(":(exclude)${build_abs#"$root"/}") ;; esac
  dirty=$(git status --porcelain --untracked-files=all -- . "${exclude[@]}")
  if [ -n "$dirty" ]; then
    echo "test.sh: the checkout is not clean after the test run (commit work in progress first):" >&2
    echo "$dirty" >&2
    exit 1
  fi
fi
