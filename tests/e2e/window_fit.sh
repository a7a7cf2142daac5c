#!/usr/bin/env bash
# End to end: the real program's window on the screen it opens on, at a
# scaling (QT_SCALE_FACTOR), and remembered between runs.
#
#   first start: the whole window and every button of its bottom bar lie on
#   the screen (read through AT-SPI, as a screen reader or a magnifier
#   reads them, and from the X server); then a size and place the user
#   sets are there at the next start, after SIGTERM and after the window
#   was closed (WM_DELETE_WINDOW, as a window manager's close button sends).
#
# ctest runs it in network namespaces (discovery never leaves the machine),
# on a display of the screen size under test and a session bus of its own:
#
#   scripts/netns.sh --or-skip --networks 1 --robots-per-network 1 -- \
#     scripts/own_display.sh --screen 1366x768x24 dbus-run-session -- \
#     tests/e2e/window_fit.sh KESTROVA 1
#
# Exits 77 (skipped) without namespaces.
set -euo pipefail
app=${1:?usage: window_fit.sh KESTROVA_EXECUTABLE SCALE}
scale=${2:?usage: window_fit.sh KESTROVA_EXECUTABLE SCALE}
here=$(cd "$(dirname "$0")" && pwd)
if [[ -n ${KESTROVA_NETNS_SKIP:-} || -z ${KESTROVA_NETNS_CLIENT:-} ]]; then
  echo "skipped: no network namespaces (${KESTROVA_NETNS_SKIP:-not run through scripts/netns.sh})"
  exit 77
fi
work=$(mktemp -d /tmp/kestrova-fit-XXXXXX)
source "$here/desk_session.sh"

read -r screen_w screen_h < <(xdotool getdisplaygeometry)
# The window's place and size on the screen, in device pixels: "X Y W H".
geometry() {
  xdotool getwindowgeometry "$window" |
    sed -n 's/.*Position: \([0-9-]*\),\([0-9-]*\).*/\1 \2/p; s/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\1 \2/p' | tr '\n' ' ' |
    sed 's/ $//'
}
at_geometry() { [[ $(geometry) == "$1" ]]; }
# Sizes and places the window as the user would ("X Y W H").
place_window() {
  local px py pw ph
  read -r px py pw ph <<<"$1"
  xdotool windowsize "$window" "$pw" "$ph"
  xdotool windowmove "$window" "$px" "$py"
  wait_for 10 "the window did not take the size and place set ($1)" at_geometry "$1"
}
stop_app() {
  wait_for 20 "the program did not end" bash -c "! kill -0 $app_pid 2>/dev/null"
  wait "$app_pid" 2>/dev/null || true
  app_pid=
}
# Device pixels for a length in the program's own (device-independent) ones.
device() { awk -v v="$1" -v s="$scale" 'BEGIN { printf "%d", v * s }'; }

# What AT-SPI reports is in the program's own pixels: the screen is that
# large to it.
reader_sees_on_screen() {
  /usr/bin/python3 "$here/atspi_reader.py" on-screen \
    "$(awk -v v="$screen_w" -v s="$scale" 'BEGIN { printf "%d", v / s }')" \
    "$(awk -v v="$screen_h" -v s="$scale" 'BEGIN { printf "%d", v / s }')"
}

# 1. The first start: the whole window on the screen, the bottom bar too.
start_app "$app" QT_SCALE_FACTOR="$scale"
read -r x y w h <<<"$(geometry)"
((x >= 0 && y >= 0 && x + w <= screen_w && y + h <= screen_h)) ||
  fail "the window lies at $x,$y ${w}x$h, not wholly on the ${screen_w}x$screen_h screen"
pass "first start at ${scale}x: the window lies at $x,$y ${w}x$h on the ${screen_w}x$screen_h screen"
reader_sees_on_screen

# 2. A size and place the user set, kept over SIGTERM.
chosen="$(device 20) $(device 30) $(device 960) $(device 580)"
place_window "$chosen"
kill -TERM -- "-$app_pid"
stop_app
start_app "$app" QT_SCALE_FACTOR="$scale"
[[ $(geometry) == "$chosen" ]] || fail "after SIGTERM the window opened at $(geometry), not at $chosen"
pass "after SIGTERM the window opened where it was left: $chosen"

# 3. Another size, kept over closing the window.
chosen="$(device 40) $(device 10) $(device 900) $(device 640)"
place_window "$chosen"
/usr/bin/python3 - "$window" <<'EOF'
import sys
from Xlib import X, display, protocol
d = display.Display()
window = d.create_resource_object("window", int(sys.argv[1]))
protocols, delete = d.intern_atom("WM_PROTOCOLS"), d.intern_atom("WM_DELETE_WINDOW")
window.send_event(protocol.event.ClientMessage(window=window, client_type=protocols,
                                               data=(32, [delete, X.CurrentTime, 0, 0, 0])))
d.flush()
EOF
stop_app
grep -qF "收到退出请求" "$log" && fail "the window's close came as a quit request"
start_app "$app" QT_SCALE_FACTOR="$scale"
[[ $(geometry) == "$chosen" ]] || fail "after closing the window it opened at $(geometry), not at $chosen"
pass "after the window was closed it opened where it was left: $chosen"
reader_sees_on_screen
