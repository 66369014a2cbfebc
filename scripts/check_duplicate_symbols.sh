#!/usr/bin/env bash
# Fails when one of our static libraries' objects defines a symbol that
# another object also defines. Static linking only pulls the first definition
# it needs, so such a pair can link silently with the wrong one (a stand-in
# beside the real function, or two signatures for one name).
set -euo pipefail
build=${1:?usage: check_duplicate_symbols.sh BUILD_DIR}
mapfile -t libs < <(find "$build" -maxdepth 2 -name 'lib*.a' | sort)
dups=$(for a in "${libs[@]}"; do nm -A --defined-only "$a" 2>/dev/null; done |
  awk '$2 ~ /^[TDBR]$/ { n = split($1, p, ":"); print $3, p[n-1] }' |
  sort -u | awk '{ c[$1]++; o[$1] = o[$1] " " $2 } END { for (k in c) if (c[k] > 1) print k ":" o[k] }')
if [ -n "$dups" ]; then
  echo "symbols defined in more than one object:"
  echo "$dups"
  echo "0 passed, 1 failed"
  exit 1
fi
echo "checked ${#libs[@]} libraries: every symbol defined once"
