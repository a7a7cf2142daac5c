#!/usr/bin/env bash
# Runs a command on a virtual X display of its own, so that tests running at
# the same time never share a screen, a keyboard focus or a clipboard.
#
#   scripts/own_display.sh [--screen WxHxD] [--] COMMAND [ARG...]
#
# Xvfb chooses a free display number itself and writes it to us
# (-displayfd), so two runs starting together cannot pick the same one, as
# they can with xvfb-run -a. The display is removed when COMMAND ends, fails
# or the script is interrupted; the exit status is COMMAND's. Without Xvfb
# the command runs on whatever display the environment names.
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

# Xvfb writes the number it took, then a newline, once it accepts clients.
mkfifo "$work/number"
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$work/number" 2>"$work/xvfb.log" &
xvfb=$!
number=
if ! read -r -t 30 number <"$work/number" || [[ -z $number ]]; then
  echo "own_display: Xvfb did not start:" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi

export DISPLAY=:$number
unset XAUTHORITY
"$@"
