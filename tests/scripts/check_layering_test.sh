#!/usr/bin/env bash
# The layering check on miniature builds: a call up from the lower folder
# fails it until the allow list names it, a stale allow-list line fails it, a
# file outside every layer fails it, two top-level folders calling each other
# both ways fail it; and the project's own layer table puts config, the
# services, the diagnostics, the launcher and the host in that order above
# execution.
#   check_layering_test.sh CHECKER C_COMPILER
set -uo pipefail
checker=${1:?checker}
cc=${2:-cc}
project_layers="$(dirname "$checker")/layers.txt"
base=${TAMARIND_TEST_TMP:-${TMPDIR:-/tmp}}
mkdir -p "$base"
tmp=$(mktemp -d "$base/layering.XXXXXX")
trap 'rm -rf "$tmp"' EXIT

# compile NAME SOURCE_PATH C_TEXT: one object of library NAME as if built from
# SOURCE_PATH.
compile() {
  local lib=$1 src=$2 text=$3
  mkdir -p "$tmp/build/CMakeFiles/$lib.dir/$(dirname "$src")" "$tmp/src/$(dirname "$src")"
  : > "$tmp/build/lib$lib.a"
  printf '%s\n' "$text" > "$tmp/src/$src"
  "$cc" -c "$tmp/src/$src" -o "$tmp/build/CMakeFiles/$lib.dir/$src.o" || exit 1
}
fresh() { rm -rf "$tmp/build" "$tmp/src"; }

compile runtime runtime/core/low.c 'int low_base(void) { return 2; }
int high_value(void);
int low_calls_up(void) { return high_value(); }'
compile runtime runtime/dma/high.c 'int low_base(void);
int high_value(void) { return low_base() + 1; }'
printf 'layer core\nlayer devices\nruntime/core core\nruntime/dma devices\n' > "$tmp/layers.txt"

layers=$tmp/layers.txt
run_checker() { bash "$checker" "$tmp/build" "$layers" "$1"; }
# shellcheck source=checker_expect.sh
. "$(dirname "$0")/checker_expect.sh"

expect "a call up fails" fail "upward call not on the allow list: runtime/core/low.c (core) uses high_value of runtime/dma/high.c (devices)"
expect "an allowed call up passes" pass "1 upward uses left" "runtime/core runtime/dma high_value"
expect "a stale allow-list line fails" fail "no longer used (remove it): runtime/core runtime/dma gone" \
  "runtime/core runtime/dma high_value" "runtime/core runtime/dma gone"
printf 'layer core\nlayer devices\nruntime/dma devices\n' > "$tmp/layers.txt"
expect "a file outside every layer fails" fail "no layer for runtime/core/low.c" "runtime/core runtime/dma high_value"

# Two folders of one layer: sideways calls pass one way, not both ways.
fresh
compile state state/slot.c 'int slot_count(void) { return 1; }'
compile mods mods/hook.c 'int slot_count(void);
int hook_slots(void) { return slot_count(); }'
printf 'layer services\nstate services\nmods services\n' > "$tmp/layers.txt"
expect "a sideways call passes" pass "no two top-level folders call each other both ways"
compile state state/back.c 'int hook_slots(void);
int back(void) { return hook_slots(); }'
expect "two folders calling each other both ways fail" fail "top-level folders mods and state call each other"

# The project's table: each written layer above execution calls the next one
# up, and every one of those calls is upward.
fresh
layers=$project_layers
compile config config/c.c 'int s(void); int c(void) { return s(); }'
compile state state/s.c 'int d(void); int s(void) { return d(); }'
compile debug debug/d.c 'int l(void); int d(void) { return l(); }'
compile launcher launcher/l.c 'int h(void); int l(void) { return h(); }'
compile host host/startup/h.c 'int h(void) { return 0; }'
for pair in "config/c.c (config) uses s of state/s.c (services)" \
  "state/s.c (services) uses d of debug/d.c (diagnostics)" \
  "debug/d.c (diagnostics) uses l of launcher/l.c (launcher)" \
  "launcher/l.c (launcher) uses h of host/startup/h.c (host)"; do
  expect "the project's layers: $pair" fail "upward call not on the allow list: $pair"
done
fresh
compile host host/startup/h.c 'int l(void); int h(void) { return l(); }'
compile launcher launcher/l.c 'int d(void); int l(void) { return d(); }'
compile debug debug/d.c 'int s(void); int d(void) { return s(); }'
compile state state/s.c 'int c(void); int s(void) { return c(); }'
compile config config/c.c 'int c(void) { return 0; }'
expect "the project's layers: calls down pass" pass "every call goes down or sideways"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
