#!/usr/bin/env bash
# Fails when a PSX_* environment variable is read anywhere but the switches
# record (runtime/core/switches.c reads them all once at start), or when a
# test sets one in the environment instead of in the record.
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"
sources=$(git ls-files -- '*.c' '*.cpp' '*.h' 2>/dev/null || find . -name '*.c' -o -name '*.cpp' -o -name '*.h')
reads=$(grep -nE 'getenv\(\s*"PSX_' $sources 2>/dev/null | grep -v '^runtime/core/switches.c:' || true)
sets=$(grep -nE '(^|[^_[:alnum:]])(setenv|unsetenv|putenv)\(\s*"PSX_' $sources 2>/dev/null || true)
if [ -n "$reads$sets" ]; then
  [ -n "$reads" ] && { echo "PSX_* read outside the switches record:"; echo "$reads"; }
  [ -n "$sets" ] && { echo "PSX_* set in the environment (set the record: psx_switch_set):"; echo "$sets"; }
  echo "0 passed, 1 failed"
  exit 1
fi
echo "every PSX_* switch goes through the switches record"
