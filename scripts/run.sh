#!/usr/bin/env bash
# Sets the machine up, builds the game executable and starts it with the given
# arguments (for example: scripts/run.sh --disc game.cue).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/setup.sh
build=${TAMARIND_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" --parallel "$(nproc)" --target Ruckus_Zovirarodu
exec "$build/Ruckus_Zovirarodu" "$@"
