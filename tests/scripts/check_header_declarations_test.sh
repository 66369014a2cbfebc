#!/usr/bin/env bash
# The header-declaration check on a miniature tree: a C function declared in
# two headers fails it (even with a drifted signature), the same name in two
# C++ namespaces passes, an allow-list line excuses a pair and a stale line
# fails, and headers inside a build folder are not read.
#   check_header_declarations_test.sh CHECKER
set -uo pipefail
checker=${1:?checker}
base=${TAMARIND_TEST_TMP:-${TMPDIR:-/tmp}}
mkdir -p "$base"
tmp=$(mktemp -d "$base/headers.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/src/core" "$tmp/src/dev" "$tmp/src/build"
: > "$tmp/src/build/CMakeCache.txt"
cat > "$tmp/src/core/owner.h" <<'H'
#ifdef __cplusplus
extern "C" {
#endif
int owned_call(int value);
#ifdef __cplusplus
}
namespace a { void same_name(); }
#endif
H
cat > "$tmp/src/dev/user.h" <<'H'
namespace b { void same_name(); }
H
cat > "$tmp/src/build/made.h" <<'H'
int owned_call(int value);
H

run_checker() { bash "$checker" "$tmp/src" "$1"; }
# shellcheck source=checker_expect.sh
. "$(dirname "$0")/checker_expect.sh"

expect "one declaration each passes (the build folder's header unread)" pass "checked 2 headers"
printf 'long owned_call(long value);\n' >> "$tmp/src/dev/user.h"
expect "a second declaration fails" fail "declared in more than one header .*: owned_call: core/owner.h dev/user.h"
expect "an allow-list line excuses the pair" pass "checked 2 headers" "owned_call core/owner.h dev/user.h"
expect "an allow-list line names both headers" fail "owned_call: core/owner.h dev/user.h" "owned_call core/owner.h"
printf 'int owned_call(int value);\n' > "$tmp/src/dev/user.h"
expect "a stale allow-list line fails" fail "no longer declared twice (remove it): gone" \
  "owned_call core/owner.h dev/user.h" "gone core/owner.h dev/user.h"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
