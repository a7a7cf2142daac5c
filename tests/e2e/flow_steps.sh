# The steps the end-to-end scripts are written in (sourced by them):
# verdicts, waiting for a condition, counting lines of a program's output.
fail() { echo "FAIL: $*"; exit 1; }
pass() { echo "PASS: $*"; }
# wait_for SECONDS DESCRIPTION COMMAND...: polls COMMAND every 0.2 s.
wait_for() {
  local seconds=$1 what=$2
  shift 2
  local tries=$((seconds * 5))
  while ((tries-- > 0)); do
    "$@" && return 0
    sleep 0.2
  done
  fail "$what (waited ${seconds} s)"
}
# How many lines of FILE hold TEXT; whether at least N do.
count() { grep -cF -- "$1" "$2" 2>/dev/null || true; }
at_least() { (($(count "$1" "$2") >= $3)); }
