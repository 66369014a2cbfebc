#!/usr/bin/env bash
# Sets the machine up, builds everything and runs the whole test suite; then
# builds it again under AddressSanitizer and UndefinedBehaviorSanitizer (in a
# second build folder, TAMARIND_SANITIZE_BUILD_DIR, by default the first one's
# name with "-sanitize") and runs it there too, with the fuzz targets over
# their seeds. Any sanitizer report fails the run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/setup.sh
build=${TAMARIND_BUILD_DIR:-build}
checked=${TAMARIND_SANITIZE_BUILD_DIR:-${build%/}-sanitize}
jobs=${TAMARIND_JOBS:-$(nproc)}

# Window and OpenGL tests need a display; give them a virtual one when the
# machine has none. The server must not reset when its last client leaves:
# a window opened during a reset is refused ("x11 not available"), which
# parallel tests opening and closing windows meet now and then.
run_ctest() {
  local dir=$1
  shift
  if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
    (cd "$dir" && xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --output-on-failure --timeout 600 "$@")
  else
    (cd "$dir" && ctest --output-on-failure --timeout 600 "$@")
  fi
}

run_suite() {
  local dir=$1 status=0
  local log="$dir/Testing/Temporary/LastTest.log"
  run_ctest "$dir" --parallel "$jobs" || status=$?
  if [ "$status" -ne 0 ]; then
    # A failing whole-program run hides its case among thousands of lines:
    # repeat the failed cases and their assertions last, where they are seen.
    echo "test.sh: failed cases in $dir:" >&2
    grep -h -B1 -A6 -E '^[^ ]*:[0-9]+: Failure|^\[  FAILED  \]|AddressSanitizer|LeakSanitizer|leak of|runtime error:' \
      "$log" 2>/dev/null | tail -n 120 >&2 || true
    return "$status"
  fi
}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" --parallel "$jobs"
run_suite "$build"

bash scripts/sanitize_build.sh "$checked" "$jobs"
# The first report ends the process with a failure (the build also makes
# every undefined-behaviour check fatal); leaks count as reports.
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
run_suite "$checked"

# Tests and benchmarks write only into their own temporary folders: after the
# run the checkout (the build folders aside) must have nothing changed or new.
cd "$root"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  exclude=()
  for dir in "$build" "$checked"; do
    dir_abs=$(cd "$dir" && pwd)
    case "$dir_abs/" in "$root"/*) exclude+=(":(exclude)${dir_abs#"$root"/}") ;; esac
  done
  dirty=$(git status --porcelain --untracked-files=all -- . "${exclude[@]}")
  if [ -n "$dirty" ]; then
    echo "test.sh: the checkout is not clean after the test run (commit work in progress first):" >&2
    echo "$dirty" >&2
    exit 1
  fi
fi
