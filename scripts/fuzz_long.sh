#!/usr/bin/env bash
# Runs the fuzz targets for longer than the test suite does, and prints for
# each the inputs run, the time taken, the peak memory and what it found.
#   fuzz_long.sh [-n INPUTS] [-j JOBS] [-p PROCESSES] [-t SECONDS] [-s SEED] [-o FOLDER] [-b] [TARGET...]
# INPUTS per target (default 1000000), JOBS targets at once (default 6),
# PROCESSES per target splitting its INPUTS, each from its own random seed
# and with its own corpus (default 1; for the slow targets), SECONDS the most
# each target may take (default no limit), SEED the first random seed
# (default 1), FOLDER where the runs and the summary go (default
# <build>/fuzz/long; runs at once need folders of their own). TARGET names
# like "chd" or "fuzz_chd"; all of them by default. The targets are built in
# the checked build folder (TAMARIND_SANITIZE_BUILD_DIR, default
# build-sanitize) with Clang; each run starts from the target's seeds, keeps
# its new inputs in FOLDER/<target>/corpus and any failing input in
# .../failures. With -b the targets are run as they are built (while another
# run is under way, a build would change its program).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
inputs=1000000
jobs=6
seed=1
procs=1
seconds=0
out=
build=1
while getopts "n:j:p:t:s:o:b" opt; do
  case $opt in
    n) inputs=$OPTARG ;;
    j) jobs=$OPTARG ;;
    p) procs=$OPTARG ;;
    t) seconds=$OPTARG ;;
    s) seed=$OPTARG ;;
    o) out=$OPTARG ;;
    b) build=0 ;;
    *) sed -n '2,17p' "$0" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
if ! command -v clang >/dev/null; then
  echo "fuzz_long: the fuzz targets need Clang (libFuzzer)" >&2
  exit 1
fi
checked=${TAMARIND_SANITIZE_BUILD_DIR:-build-sanitize}
[ "$build" -eq 0 ] || bash scripts/sanitize_build.sh "$checked" "$jobs" >/dev/null
checked=$(cd "$checked" && pwd)

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  mapfile -t targets < <(cd "$checked/tests" && ls fuzz_* | grep -v '^fuzz_seeds$' | sed 's/^fuzz_//')
fi
out=${out:-$checked/fuzz/long}
mkdir -p "$out"
out=$(cd "$out" && pwd)

run_one() {
  local name=${1#fuzz_}
  local log="$out/$name.log"
  local start end status=0
  start=$(date +%s)
  rm -rf "$out/$name" "$log" "$out/$name".p*.log
  # Each process gets its own seed: libFuzzer's own -jobs would give every
  # worker the same one, and they would repeat each other's inputs.
  local logs=() pids=() i
  if [ "$procs" -gt 1 ]; then
    for ((i = 0; i < procs; i++)); do
      bash "$root/tests/fuzz/run_target.sh" "$checked/tests/fuzz_$name" "$checked/fuzz/seeds/$name" \
        "$out/$name/p$i" -runs=$((inputs / procs)) -seed=$((seed + i)) -max_total_time="$seconds" \
        >"$out/$name.p$i.log" 2>&1 &
      pids+=($!)
      logs+=("$out/$name.p$i.log")
    done
    for i in "${pids[@]}"; do wait "$i" || status=$?; done
  else
    bash "$root/tests/fuzz/run_target.sh" "$checked/tests/fuzz_$name" "$checked/fuzz/seeds/$name" "$out/$name" \
      -runs="$inputs" -seed="$seed" -max_total_time="$seconds" >"$log" 2>&1 || status=$?
    logs=("$log")
  fi
  end=$(date +%s)
  local ran=0 rss=0 found n f
  for f in "${logs[@]}"; do
    n=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$f" | grep -o '[0-9]*$' | tail -1 || true)
    ran=$((ran + ${n:-0}))
    n=$(grep -o 'stat::peak_rss_mb: *[0-9]*' "$f" | grep -o '[0-9]*$' | tail -1 || true)
    [ "${n:-0}" -gt "$rss" ] && rss=$n
  done
  found=$(find "$out/$name" -path '*failures/*' -type f 2>/dev/null | wc -l)
  printf '%-16s inputs %9s  time %6ss  peak RSS %5s MB  findings %s%s\n' "$name" "$ran" $((end - start)) "$rss" \
    "$found" "$([ "$status" -ne 0 ] && echo " (exit $status, see $out/$name*.log)")"
}
# Allocation stacks kept short: the long runs are allocation-heavy, and a
# failing input replays with the full stacks.
export ASAN_OPTIONS=${ASAN_OPTIONS:-halt_on_error=1:detect_leaks=1:malloc_context_size=5}
export -f run_one
export root checked out inputs seed procs seconds
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one "$@"' _ {} | tee "$out/summary.txt"
! grep -q "exit " "$out/summary.txt"
