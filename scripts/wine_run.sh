#!/usr/bin/env bash
# Runs a program of the Windows test build under Wine: CTest's emulator for
# that build (CMAKE_CROSSCOMPILING_EMULATOR), so that `ctest` there runs
# each test program as Windows runs it. The Wine prefix, the DLL path and the
# display come from the environment scripts/test_windows_program.sh sets.
#
#   scripts/wine_run.sh PROGRAM.exe [ARG...]
#
# A Qt Test program's report goes to a file, printed once the program has
# ended: what Wine writes to its console does not reach a pipe. The exit
# status is the program's.
set -uo pipefail
wine=/usr/lib/wine/wine64
program=$1
shift
# A file of this machine as Wine names it.
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

case ${program##*/} in
  tst_*.exe)
    report=$(mktemp /tmp/kestrova-wine-report-XXXXXX)
    # Wine's text files end their lines with CR LF. A program that CTest
    # ends (its time-out) shows the report as far as it got.
    show_report() {
      tr -d '\r' <"$report"
      rm -f "$report"
    }
    trap 'show_report; kill "$child" 2>/dev/null; exit 124' TERM INT
    "$wine" "$program" "$@" -o "$(windows_path "$report"),txt" &
    child=$!
    # Under Wine a program that has written its whole report sometimes
    # never ends (its last thread waits in the Wine server as the process
    # ends). Once the report is complete the program has five seconds; then
    # it is ended and its report decides.
    while kill -0 "$child" 2>/dev/null && ! grep -q '^\*\*\*\*\*\*\*\*\* Finished testing of' "$report"; do
      sleep 0.5
    done
    for _ in $(seq 10); do
      kill -0 "$child" 2>/dev/null || break
      sleep 0.5
    done
    if kill -0 "$child" 2>/dev/null; then
      kill -KILL "$child" 2>/dev/null
      wait "$child" 2>/dev/null
      failed=$(tr -d '\r' <"$report" | sed -n -E 's/^Totals: [0-9]+ passed, ([0-9]+) failed.*/\1/p')
      show_report
      echo "wine_run: ${program##*/} did not end within 5 s of its complete report; ended, its report decides"
      exit "$((${failed:-1} > 0))"
    fi
    wait "$child"
    status=$?
    show_report
    exit "$status"
    ;;
  *)
    exec "$wine" "$program" "$@"
    ;;
esac
