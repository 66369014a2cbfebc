#!/usr/bin/env bash
# Fails when one function is declared in two of the project's headers. C does
# not notice when one of two copies drifts from the definition; a user
# includes the owner's header instead of repeating its declaration.
#
#   check_header_declarations.sh [SOURCE_DIR [ALLOW_FILE]]
#
# Headers are the *.h and *.hpp files of the source tree outside build folders
# (a folder holding CMakeCache.txt) and hidden folders, so headers a build
# generates are not read. A declaration is keyed by its scope and name:
# overloads in one scope declared in two headers count too, since a C function
# with a drifted signature looks like one. ALLOW_FILE (default
# header_declarations_allow.txt beside this script) lists "NAME HEADER HEADER"
# lines for an interface that has to be declared twice (a fixed C interface
# that must appear in a public header and in a shim); # starts a comment.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_dir=${1:-$(dirname "$here")}
allow=${2:-$here/header_declarations_allow.txt}
if ! command -v ctags >/dev/null || ! ctags --version 2>/dev/null | grep -q 'Universal Ctags'; then
  echo "universal-ctags is missing (scripts/setup.sh installs it)"
  echo "0 passed, 1 failed"
  exit 1
fi
cd "$source_dir"

headers=$(find . -type d \( -name '.?*' -o -exec test -f '{}/CMakeCache.txt' ';' \) -prune -o \
  -type f \( -name '*.h' -o -name '*.hpp' \) -print | sed 's|^\./||' | sort)
if [ -z "$headers" ]; then
  echo "no headers under $source_dir"
  echo "0 passed, 1 failed"
  exit 1
fi

# "SCOPE::NAME<TAB>HEADER" for every function prototype.
decls=$(ctags -f - --language-force=C++ --kinds-C++=p --fields=+s -L - <<< "$headers" 2>/dev/null |
  awk -F'\t' '{
    scope = ""
    for (i = 4; i <= NF; i++) if ($i ~ /^(namespace|class|struct|union):/) { scope = $i; sub(/^[a-z]+:/, "", scope) }
    print (scope == "" ? "" : scope "::") $1 "\t" $2
  }' | sort -u)

report=$(awk -F'\t' -v allow="$allow" '
  BEGIN {
    while ((getline line < allow) > 0) {
      if (line ~ /^[ \t]*(#|$)/) continue
      n = split(line, f, /[ \t]+/)
      key = f[1]
      for (i = 2; i <= n; i++) allowed[key "\t" f[i]] = 1
      listed[key] = 1
    }
  }
  { count[$1]++; where[$1] = where[$1] " " $2; if (!(($1 "\t" $2) in allowed)) loose[$1]++ }
  END {
    for (k in count) if (count[k] > 1 && !(k in listed && loose[k] == 0)) print "DUP " k ":" where[k]
    for (k in listed) if (count[k] < 2) print "STALE " k
  }' <<< "$decls" | sort)

nheaders=$(wc -l <<< "$headers")
if [ -n "$report" ]; then
  grep '^DUP' <<< "$report" | sed 's/^DUP /declared in more than one header (include the owner'"'"'s header instead): /' || true
  grep '^STALE' <<< "$report" | sed 's/^STALE /allow-list entry no longer declared twice (remove it): /' || true
  echo "0 passed, 1 failed"
  exit 1
fi
echo "checked $nheaders headers: every function declared in one"
