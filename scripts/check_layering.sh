#!/usr/bin/env bash
# Fails when an object of our libraries uses a symbol defined in a higher
# layer (ARCHITECTURE.md) and the use is not on the allow list, when two
# top-level folders call each other both ways (sideways within a layer
# included; uses on the allow list do not count), and when an allow-list
# entry is no longer used: the list holds the upward dependencies still to be
# cut and may only shrink.
#
#   check_layering.sh [--list] BUILD_DIR [LAYERS_FILE [ALLOW_FILE]]
#
# --list prints every upward use in allow-list form, then a comment line for
# each pair of top-level folders that call each other both ways (counting the
# uses on the allow list too), and checks nothing.
# LAYERS_FILE: "layer NAME" lines, lowest layer first, then "PATH LAYER" lines
# that place a source folder or file (the longest matching path wins).
# ALLOW_FILE: "FROM_FOLDER TO_FOLDER SYMBOL" lines (SYMBOL as the linker sees
# it). Lines starting with # are comments in both.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
list=0
if [ "${1:-}" = "--list" ]; then
  list=1
  shift
fi
build=${1:?usage: check_layering.sh BUILD_DIR [LAYERS_FILE [ALLOW_FILE]]}
layers=${2:-$here/layers.txt}
allow=${3:-$here/layering_allow.txt}

# Objects of our static libraries only (tests, benchmarks and the entry file
# sit above everything), and only those whose source still exists: a build
# folder keeps the objects of deleted sources.
source_dir=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt" 2>/dev/null || true)
objects=$(for dir in "$build"/CMakeFiles/*.dir; do
  [ -d "$dir" ] || continue
  lib=$(basename "$dir" .dir)
  [ -f "$build/lib$lib.a" ] || continue
  find "$dir" -name '*.o' | while read -r obj; do
    src=${obj#"$dir"/}
    if [ -z "$source_dir" ] || [ -f "$source_dir/${src%.o}" ]; then echo "$obj"; fi
  done
done | sort)
if [ -z "$objects" ]; then
  echo "no library objects under $build"
  echo "0 passed, 1 failed"
  exit 1
fi

# "D|U SOURCE SYMBOL" for every global definition and every undefined use.
symbols=$(while read -r obj; do
  src=${obj#"$build"/CMakeFiles/*.dir/}
  src=${src%.o}
  nm -P "$obj" 2>/dev/null | awk -v src="$src" '
    $2 == "U" { print "U", src, $1 }
    $2 ~ /^[TDBRC]$/ { print "D", src, $1 }'
done <<< "$objects")

report=$(awk -v list="$list" -v layers="$layers" -v allow="$allow" '
  function folder(path) { sub(/\/[^\/]*$/, "", path); return path }
  function layer_of(path,    p, best, bestlen) {
    best = ""; bestlen = -1
    for (p in place) {
      if ((path == p || index(path, p "/") == 1) && length(p) > bestlen) { best = place[p]; bestlen = length(p) }
    }
    return best
  }
  BEGIN {
    while ((getline line < layers) > 0) {
      if (line ~ /^[ \t]*(#|$)/) continue
      split(line, f, /[ \t]+/)
      if (f[1] == "layer") rank[f[2]] = nlayers++
      else { sub(/\/$/, "", f[1]); place[f[1]] = f[2] }
    }
    for (p in place) if (!(place[p] in rank)) { print "ERROR unknown layer " place[p] " for " p; bad = 1 }
    while ((getline line < allow) > 0) {
      if (line ~ /^[ \t]*(#|$)/) continue
      split(line, f, /[ \t]+/)
      allowed[f[1] " " f[2] " " f[3]] = 1
    }
  }
  $1 == "D" { def[$3] = $2; next }
  $1 == "U" { use[++n] = $2 " " $3 }
  function top(path) { sub(/\/.*$/, "", path); return path }
  END {
    for (i = 1; i <= n; i++) {
      split(use[i], u, " ")
      if (!(u[2] in def)) continue
      from = u[1]; to = def[u[2]]
      if (!(from in lay)) lay[from] = layer_of(from)
      if (!(to in lay)) lay[to] = layer_of(to)
      if (lay[from] == "") { missing[from] = 1; continue }
      if (lay[to] == "") { missing[to] = 1; continue }
      key = folder(from) " " folder(to) " " u[2]
      if (rank[lay[to]] > rank[lay[from]]) {
        if (list) print "LIST " key
        else if (key in allowed) { used[key] = 1; continue }
        else print "UPWARD " from " (" lay[from] ") uses " u[2] " of " to " (" lay[to] ")"
      }
      # The first use seen of each direction between two top-level folders.
      pair = top(from) " " top(to)
      if (top(from) != top(to) && !(pair in calls)) calls[pair] = from " uses " u[2] " of " to
    }
    for (pair in calls) {
      split(pair, t, " ")
      back = t[2] " " t[1]
      if (t[1] < t[2] && (back in calls)) {
        if (list) print "LIST # both ways: " pair
        else print "BOTHWAYS " t[1] " and " t[2] " call each other: " calls[pair] "; " calls[back]
      }
    }
    for (m in missing) print "ERROR no layer for " m
    if (!list) for (k in allowed) if (!(k in used)) print "STALE " k
    if (bad) exit 1
  }' <<< "$symbols" | sort -u)

if [ "$list" = 1 ]; then
  grep '^LIST' <<< "$report" | sed 's/^LIST //' || true
  grep '^ERROR' <<< "$report" | sed 's/^ERROR //' >&2 || true
  exit 0
fi
# C++ names read better demangled in the messages.
demangle() { if command -v c++filt >/dev/null; then c++filt; else cat; fi; }
nobjects=$(wc -l <<< "$objects")
nallowed=$(grep -cv '^[[:space:]]*\(#\|$\)' "$allow" || true)
if [ -n "$report" ]; then
  grep '^UPWARD' <<< "$report" | sed 's/^UPWARD /upward call not on the allow list: /' | demangle || true
  grep '^BOTHWAYS' <<< "$report" | sed 's/^BOTHWAYS /top-level folders /' | demangle || true
  grep '^STALE' <<< "$report" | sed 's/^STALE /allow-list entry no longer used (remove it): /' || true
  grep '^ERROR' <<< "$report" | sed 's/^ERROR //' || true
  echo "0 passed, 1 failed"
  exit 1
fi
echo "checked $nobjects objects: every call goes down or sideways, no two top-level folders call each other both ways, $nallowed upward uses left on the allow list"
