#!/usr/bin/env bash
# Runs a command on a virtual X display of its own, so that tests running at
# the same time never share a screen, a keyboard focus or a clipboard.
#
#   scripts/own_display.sh [--screen WxHxD] [--] COMMAND [ARG...]
#
# The display number is one that no other X server holds: Xvfb's lock file
# (/tmp/.X<n>-lock) and socket are looked at, and Xvfb itself refuses a
# number whose lock another server took meanwhile, so two runs starting
# together end on different numbers. Lock files, unlike the socket names
# Xvfb's own search (-displayfd) relies on, are seen from every network
# namespace, so a display made inside one never takes the number of a
# display outside it. The display is removed when COMMAND ends, fails or
# the script is interrupted; the exit status is COMMAND's. Without Xvfb the
# command runs on whatever display the environment names.
set -euo pipefail

screen=1920x1080x24
while (($#)); do
  case $1 in
    --screen) screen=$2; shift 2 ;;
    --) shift; break ;;
    *) break ;;
  esac
done
(($#)) || { echo "usage: $0 [--screen WxHxD] [--] COMMAND [ARG...]" >&2; exit 2; }

if ! command -v Xvfb >/dev/null; then
  exec "$@"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/kestrova-display-XXXXXX")
xvfb=
cleanup() {
  local status=$?
  trap - EXIT INT TERM HUP
  if [[ -n $xvfb ]]; then
    kill -TERM "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
  fi
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# Xvfb takes the number's lock file atomically and ends at once when
# another server holds it. Started with USR1 ignored, it signals its parent
# (this shell) once it accepts clients, as xvfb-run relies on.
number=
for candidate in $(seq 20 199); do
  [[ -e /tmp/.X$candidate-lock || -e /tmp/.X11-unix/X$candidate ]] && continue
  ready=0
  trap 'ready=1' USR1
  (trap '' USR1; exec Xvfb ":$candidate" -screen 0 "$screen" -nolisten tcp -noreset 2>"$work/xvfb.log") &
  xvfb=$!
  while ((!ready)) && kill -0 "$xvfb" 2>/dev/null; do
    wait "$xvfb" 2>/dev/null || true
  done
  trap - USR1
  if ((ready)) && kill -0 "$xvfb" 2>/dev/null; then
    number=$candidate
    break
  fi
  wait "$xvfb" 2>/dev/null || true
  xvfb=
done
if [[ -z $number ]]; then
  echo "own_display: Xvfb did not start:" >&2
  cat "$work/xvfb.log" >&2 || true
  exit 1
fi

export DISPLAY=:$number
unset XAUTHORITY
"$@"
