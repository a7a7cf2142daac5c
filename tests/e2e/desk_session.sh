# Sourced by the end-to-end tests that run the real program on a display and
# a session bus of their own, with AT-SPI, as a desktop session has them
# (window_fit.sh, accessibility_walk.sh). Needs `work` (a temporary folder,
# removed by the caller) set before it is sourced; sets `home`, `app_pid`,
# `log` and `window`, and installs the EXIT trap, which ends the program, the
# accessibility bus and what `extra_pids` lists, prints the program's last
# lines on a failure and removes `work`.

launcher=/usr/libexec/at-spi-bus-launcher
[[ -x $launcher ]] || { echo "FAIL: $launcher is missing (scripts/setup.sh installs at-spi2-core)"; exit 1; }
/usr/bin/python3 -c 'import pyatspi, Xlib' 2>/dev/null ||
  { echo "FAIL: python3-pyatspi or python3-xlib is missing (scripts/setup.sh)"; exit 1; }
command -v xdotool >/dev/null || { echo "FAIL: xdotool is missing (scripts/setup.sh installs it)"; exit 1; }
[[ -n ${DBUS_SESSION_BUS_ADDRESS:-} ]] || { echo "FAIL: no session bus (run inside dbus-run-session)"; exit 1; }

home=$work/home
app_pid=
bus_pid=
extra_pids=()
runs=0
log=
window=
finish() {
  local status=$?
  [[ -n $app_pid ]] && { kill -TERM -- "-$app_pid" 2>/dev/null || true; wait "$app_pid" 2>/dev/null || true; }
  local pid
  for pid in "${extra_pids[@]}" $bus_pid; do
    kill "$pid" 2>/dev/null || true
  done
  wait 2>/dev/null || true
  if ((status != 0 && status != 77)); then
    echo "--- program (last lines)"; tail -n 30 "$work"/app*.out 2>/dev/null || true
  fi
  rm -rf "$work"
  exit "$status"
}
trap finish EXIT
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

# The accessibility bus of this session, as a desktop session starts it.
"$launcher" --launch-immediately >"$work/bus.out" 2>&1 &
bus_pid=$!

mkdir -p "$home/.config" "$home/.local/share" "$home/.cache" "$home/runtime"
chmod 700 "$home/runtime"
# start_app EXECUTABLE [VAR=value...]: the program in the test's home and in
# its own process group, readable by AT-SPI; returns once the home screen
# shows, with its window's id in `window` and its output in `log`.
start_app() {
  local executable=$1
  shift
  runs=$((runs + 1))
  log=$work/app$runs.out
  env HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$home/runtime" QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 \
    QTWEBENGINE_DISABLE_SANDBOX=1 "$@" setsid "$executable" >"$log" 2>&1 &
  app_pid=$!
  wait_for 30 "the home screen did not show" grep -qF "进入主页面" "$log"
  window=$(xdotool search --sync --onlyvisible --name '^Kestrova$' | head -n 1)
}
