#!/usr/bin/env bash
# Fails when the recorded dependencies of an object built from the
# translated-code header (runtime/include/psx_generated.h) list a header of a
# device or of the machine wiring (layers in scripts/layers.txt): a change
# there would rebuild every translated routine. The dependencies are the
# compiler's dependency file, as the build keeps it (Ninja folds the files
# into its own log, read with "ninja -t deps").
#   check_translated_header.sh BUILD_DIR OBJECT SOURCE_DIR
set -euo pipefail
usage="usage: check_translated_header.sh BUILD_DIR OBJECT SOURCE_DIR"
build=${1:?$usage}
object=${2:?$usage}
src=${3:?$usage}
if [ -f "$object.d" ]; then
  deps=$(tr ' \\' '\n\n' < "$object.d")
else
  # Another ninja may be rewriting the deps log this moment (tests beside
  # this one build in the same folder): ask again before giving up.
  for attempt in 1 2 3 4 5; do
    deps=$(cd "$build" && ninja -t deps "$(realpath --relative-to=. "$object")" 2>/dev/null || true)
    if grep -q 'psx_generated\.h' <<< "$deps"; then break; fi
    sleep 1
  done
fi
if ! grep -q 'psx_generated\.h' <<< "$deps"; then
  echo "no recorded dependencies for $object (build it first)"
  echo "0 passed, 1 failed"
  exit 1
fi
# The project's headers the object depends on, relative to the source dir.
headers=$(tr ' ' '\n' <<< "$deps" | grep -E '\.h$' | while read -r h; do
  case $h in "$src"/*) echo "${h#"$src"/}" ;; esac
done | sort -u)
forbidden=$(awk 'NF == 2 && ($2 == "devices" || $2 == "wiring") && $1 != "layer" { print $1 }' "$src/scripts/layers.txt")
bad=""
for h in $headers; do
  for f in $forbidden; do
    case $h in "$f"/*) bad="$bad $h" ;; esac
  done
done
echo "translated code depends on:" $headers
if [ -n "$bad" ]; then
  echo "device or wiring headers among them:$bad"
  echo "0 passed, 1 failed"
  exit 1
fi
echo "no device or wiring header"
