#!/usr/bin/env bash
# Runs one fuzz target: its seed corpus first, then new inputs from a fixed
# seed, within fixed limits.
#   run_target.sh TARGET SEEDS WORK [libFuzzer options...]
# WORK is emptied first; new inputs go to WORK/corpus and any failing input to
# WORK/failures (the seeds are never written). Any crash, sanitizer report,
# leak, input slower than 60 s (a hang; on a loaded machine some inputs
# legitimately take seconds), allocation of 256 MB or more, or memory use
# over 2 GB fails the run; the failing input is named in the output.
set -euo pipefail
target=${1:?usage: run_target.sh TARGET SEEDS WORK [options...]}
seeds=${2:?}
work=${3:?}
shift 3
rm -rf "$work"
mkdir -p "$work/corpus" "$work/failures"
if [ ! -d "$seeds" ]; then
  echo "no seed corpus at $seeds (the build writes it)" >&2
  exit 1
fi
export ASAN_OPTIONS=${ASAN_OPTIONS:-halt_on_error=1:detect_leaks=1}
# The files targets write per input go to memory when it can take them.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
  export TMPDIR=/dev/shm
fi
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
# The targets that read TOML files mutate with the TOML dictionary, the
# debug server's requests with the JSON one.
here=$(cd "$(dirname "$0")" && pwd)
dict=()
case $(basename "$target") in
  fuzz_bios_config | fuzz_game_options | fuzz_game_toml | fuzz_mod_manifest | fuzz_mod_state | fuzz_mod_zip | fuzz_settings_toml | \
    fuzz_text_xlate | fuzz_texture_pack_toml) dict=(-dict="$here/toml.dict") ;;
  fuzz_debug_request) dict=(-dict="$here/json.dict") ;;
esac
cd "$work"
exec "$target" -seed=1 -timeout=60 -malloc_limit_mb=256 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$work/failures/" "${dict[@]}" "$@" "$work/corpus" "$seeds"
