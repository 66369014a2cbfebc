#!/usr/bin/env bash
# The machine's own package sources, as apt is configured (APT_CONFIG and
# Dir::Etc are honoured):
#   apt_source_entries.sh has-src   exit 0 when a source-package entry is enabled
#   apt_source_entries.sh src       print a source-package entry (deb822) for
#                                   every enabled binary entry: the same URIs,
#                                   suites, components and keys, so that
#                                   `apt-get source` uses whatever mirror the
#                                   machine already uses
set -euo pipefail

list=""
parts=""
eval "$(apt-config shell list Dir::Etc::sourcelist/f parts Dir::Etc::sourceparts/d)"

files=()
[ -n "$list" ] && [ -f "$list" ] && files+=("$list")
if [ -n "$parts" ] && [ -d "$parts" ]; then
  for f in "$parts"/*.list "$parts"/*.sources; do
    [ -f "$f" ] && files+=("$f")
  done
fi

# One-line entries ("deb [options] uri suite components...") and deb822
# stanzas, each printed as one record per line: types<TAB>uri<TAB>suites<TAB>
# components<TAB>signed-by, for enabled entries only.
records() {
  local f
  for f in "${files[@]}"; do
    case "$f" in
    *.sources)
      awk -v OFS='\t' '
        function flush() {
          if (types != "" && tolower(enabled) != "no") print types, uris, suites, comps, signed
          types = uris = suites = comps = signed = enabled = ""; field = ""
        }
        /^[ \t]*#/ { next }
        /^[ \t]*$/ { flush(); next }
        # A key given inline runs over continuation lines; they stay lines.
        /^[ \t]/ { if (field == "signed-by") signed = signed "\001" $0; next }
        {
          split($0, kv, ":"); field = tolower(kv[1]); value = substr($0, length(kv[1]) + 2)
          gsub(/^[ \t]+|[ \t]+$/, "", value)
          if (field == "types") types = value
          else if (field == "uris") uris = value
          else if (field == "suites") suites = value
          else if (field == "components") comps = value
          else if (field == "signed-by") signed = value
          else if (field == "enabled") enabled = value
        }
        END { flush() }' "$f"
      ;;
    *)
      awk -v OFS='\t' '
        /^[ \t]*(#|$)/ { next }
        {
          type = $1; signed = ""; i = 2
          if ($2 ~ /^\[/) {
            opts = ""
            for (; i <= NF; i++) { opts = opts " " $i; if ($i ~ /\]$/) { i++; break } }
            gsub(/[\[\]]/, "", opts)
            n = split(opts, o, " ")
            for (k = 1; k <= n; k++) if (o[k] ~ /^signed-by=/) signed = substr(o[k], 11)
          }
          uri = $i; suite = $(i + 1); comps = ""
          for (k = i + 2; k <= NF; k++) comps = comps (comps == "" ? "" : " ") $k
          print type, uri, suite, comps, signed
        }' "$f"
      ;;
    esac
  done
}

case "${1:-}" in
has-src)
  records | awk -F'\t' '{ n = split($1, t, " "); for (i = 1; i <= n; i++) if (t[i] == "deb-src") found = 1 }
                        END { exit found ? 0 : 1 }'
  ;;
src)
  records | awk -F'\t' '
    {
      n = split($1, t, " "); bin = 0
      for (i = 1; i <= n; i++) if (t[i] == "deb") bin = 1
      if (!bin || $2 == "") next
      if (printed++) print ""
      print "Types: deb-src"
      print "URIs: " $2
      print "Suites: " $3
      if ($4 != "") print "Components: " $4
      if ($5 != "") { s = $5; gsub("\001", "\n", s); print "Signed-By: " s }
    }'
  ;;
*)
  echo "usage: $0 has-src | src" >&2
  exit 2
  ;;
esac
