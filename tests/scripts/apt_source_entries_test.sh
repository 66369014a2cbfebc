#!/usr/bin/env bash
# The source-package entries setup.sh writes are taken from the machine's own
# apt configuration: a miniature apt folder with one-line and deb822 entries.
set -euo pipefail
script=$1
tmp=${TAMARIND_TEST_TMP:-$(mktemp -d)}/apt_source_entries.$$
rm -rf "$tmp"
mkdir -p "$tmp/etc/sources.list.d" "$tmp/etc/apt.conf.d"
trap 'rm -rf "$tmp"' EXIT
printf 'Dir::Etc "%s/etc/";\n' "$tmp" >"$tmp/apt.conf"
export APT_CONFIG=$tmp/apt.conf

cat >"$tmp/etc/sources.list" <<'LIST'
# a comment
deb [arch=amd64 signed-by=/keys/mirror.gpg] http://mirror.example/debian bookworm main contrib

LIST
cat >"$tmp/etc/sources.list.d/mine.sources" <<'SRC'
Types: deb
# a comment inside
URIs: http://other.example/debian-security
Suites: bookworm-security
Components: main
Signed-By: /keys/security.gpg

Types: deb
URIs: http://off.example/debian
Suites: bookworm
Components: main
Enabled: no
SRC
cat >"$tmp/etc/sources.list.d/x.list.disabled" <<'X'
deb http://never.example/debian bookworm main
X

fail=0
expect() {  # name, wanted, got
  if [ "$2" != "$3" ]; then
    printf 'FAIL %s\n--- wanted\n%s\n--- got\n%s\n' "$1" "$2" "$3"
    fail=1
  fi
}

if bash "$script" has-src; then expect "no source entry yet" "has-src false" "has-src true"; fi
got=$(bash "$script" src)
expect "entries from the configured mirrors" "Types: deb-src
URIs: http://mirror.example/debian
Suites: bookworm
Components: main contrib
Signed-By: /keys/mirror.gpg

Types: deb-src
URIs: http://other.example/debian-security
Suites: bookworm-security
Components: main
Signed-By: /keys/security.gpg" "$got"

printf 'Types: deb deb-src\nURIs: http://mirror.example/debian\nSuites: bookworm\nComponents: main\n' \
  >"$tmp/etc/sources.list.d/both.sources"
if ! bash "$script" has-src; then expect "a stanza of both types has sources" "has-src true" "has-src false"; fi
# setup.sh itself names no package host: its entries are the ones above.
setup=$(dirname "$script")/setup.sh
if grep -nE 'https?://' "$setup"; then expect "setup.sh names no package host" "no address" "an address"; fi
exit $fail
