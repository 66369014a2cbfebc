# Shared by the checker tests: expect NAME pass|fail PATTERN ALLOW_LINES...
# writes the allow lines to $tmp/allow.txt, runs the test's run_checker with
# that file and counts a case passed when the exit status matches and the
# output holds PATTERN (grep). Sourced; the test defines tmp and run_checker.
passed=0 failed=0
expect() {
  local name=$1 want=$2 pattern=$3
  shift 3
  printf '%s\n' "# test" "$@" > "$tmp/allow.txt"
  local out status
  out=$(run_checker "$tmp/allow.txt" 2>&1)
  status=$?
  if { [ "$want" = fail ] && [ $status -ne 0 ]; } || { [ "$want" = pass ] && [ $status -eq 0 ]; }; then
    if grep -q -- "$pattern" <<< "$out"; then passed=$((passed + 1)); return; fi
  fi
  failed=$((failed + 1))
  echo "FAILED: $name (exit $status)"
  echo "$out"
}
