#!/usr/bin/env bash
# The layering check on a two-folder miniature: a call up from the lower
# folder fails it until the allow list names it, a stale allow-list line
# fails it, and a file outside every layer fails it.
#   check_layering_test.sh CHECKER C_COMPILER
set -uo pipefail
checker=${1:?checker}
cc=${2:-cc}
base=${TAMARIND_TEST_TMP:-${TMPDIR:-/tmp}}
mkdir -p "$base"
tmp=$(mktemp -d "$base/layering.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/src" "$tmp/build/CMakeFiles/runtime.dir/runtime/core" "$tmp/build/CMakeFiles/runtime.dir/runtime/dma"
: > "$tmp/build/libruntime.a"
cat > "$tmp/src/low.c" <<'C'
int low_base(void) { return 2; }
int high_value(void);
int low_calls_up(void) { return high_value(); }
C
cat > "$tmp/src/high.c" <<'C'
int low_base(void);
int high_value(void) { return low_base() + 1; }
C
"$cc" -c "$tmp/src/low.c" -o "$tmp/build/CMakeFiles/runtime.dir/runtime/core/low.c.o" || exit 1
"$cc" -c "$tmp/src/high.c" -o "$tmp/build/CMakeFiles/runtime.dir/runtime/dma/high.c.o" || exit 1
printf 'layer core\nlayer devices\nruntime/core core\nruntime/dma devices\n' > "$tmp/layers.txt"

run_checker() { bash "$checker" "$tmp/build" "$tmp/layers.txt" "$1"; }
# shellcheck source=checker_expect.sh
. "$(dirname "$0")/checker_expect.sh"

expect "a call up fails" fail "upward call not on the allow list: runtime/core/low.c (core) uses high_value of runtime/dma/high.c (devices)"
expect "an allowed call up passes" pass "1 upward uses left" "runtime/core runtime/dma high_value"
expect "a stale allow-list line fails" fail "no longer used (remove it): runtime/core runtime/dma gone" \
  "runtime/core runtime/dma high_value" "runtime/core runtime/dma gone"
printf 'layer core\nlayer devices\nruntime/dma devices\n' > "$tmp/layers.txt"
expect "a file outside every layer fails" fail "no layer for runtime/core/low.c" "runtime/core runtime/dma high_value"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
