#!/usr/bin/env bash
# Sets the machine up, builds the game executable and starts it with the given
# arguments (for example: scripts/run.sh --disc game.cue).
set -euo pipefail
here=$PWD
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/setup.sh
build=${TAMARIND_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" --parallel "$(nproc)" --target Ruckus_Zovirarodu
# The program keeps its files beside itself (settings, bindings, the last
# run's report), so it runs in the build folder; a path given relative to
# where this script was started is handed on whole.
args=()
for a in "$@"; do
  if [[ $a != -* && $a != /* && -e "$here/$a" ]]; then a="$here/$a"; fi
  args+=("$a")
done
cd "$build"
# Right after a first build the freshly linked program can still count as open
# for writing for a moment, and starting it then fails with "Text file busy"
# (seen once from a fresh clone): wait until it starts.
for _ in $(seq 50); do
  ./Ruckus_Zovirarodu --version >/dev/null 2>&1 && break
  sleep 0.1
done
exec ./Ruckus_Zovirarodu "${args[@]}"
