#!/usr/bin/env bash
# End to end: the whole flow of the real program, driven as a user drives it,
# with real mouse clicks and key presses (xdotool) on its window, against
# robot-sim playing one robot with its web interface and its presence broker.
#
#   the robot appears in the table; a click on it and Enter to confirm; its
#   page loads in the program's language; an independent MQTT subscriber on
#   the robot's broker sees "Connected" with the program's identifier; a
#   file offered in a frame is saved byte for byte; the log viewer opens from
#   the page and its export holds today's log with the manifest; leaving the
#   page: the broker sees "Exited" once (a will would be a second one); the
#   robot is back in the table; the manual dialog connects to a typed address
#   with a port; after a restart the history holds both connections and
#   connects from the dialog.
#
# ctest runs it in network namespaces on a display of its own:
#
#   scripts/netns.sh --or-skip --networks 1 --robots-per-network 1 -- \
#     xvfb-run -a -s "-screen 0 1280x800x24" tests/e2e/whole_flow.sh KESTROVA ROBOT_SIM
#
# The clicks are placed on a 1280x800 screen, which the program's window
# fills. Exits 77 (skipped) without namespaces.
set -euo pipefail
app=${1:?usage: whole_flow.sh KESTROVA_EXECUTABLE ROBOT_SIM_EXECUTABLE}
sim=${2:?usage: whole_flow.sh KESTROVA_EXECUTABLE ROBOT_SIM_EXECUTABLE}
if [[ -n ${KESTROVA_NETNS_SKIP:-} || -z ${KESTROVA_NETNS_CLIENT:-} ]]; then
  echo "skipped: no network namespaces (${KESTROVA_NETNS_SKIP:-not run through scripts/netns.sh})"
  exit 77
fi
for tool in xdotool mosquitto_sub curl unzip; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (scripts/setup.sh installs it)"; exit 1; }
done

address=${KESTROVA_NETNS_ROBOT_ADDRESSES%% *}
work=$(mktemp -d /tmp/kestrova-flow-XXXXXX)
home=$work/home
app_pid=
sim_pid=
sub_pid=
stop_app() {
  if [[ -n $app_pid ]]; then
    kill -TERM -- "-$app_pid" 2>/dev/null || true
    wait "$app_pid" 2>/dev/null || true
    app_pid=
  fi
}
finish() {
  local status=$?
  stop_app
  [[ -n $sub_pid ]] && kill "$sub_pid" 2>/dev/null
  [[ -n $sim_pid ]] && kill "$sim_pid" 2>/dev/null
  wait 2>/dev/null || true
  if ((status != 0 && status != 77)); then
    echo "--- program (last lines)"; tail -n 40 "$work"/app*.out 2>/dev/null || true
    echo "--- robot-sim (last lines)"; tail -n 20 "$work/robot.out" 2>/dev/null || true
    echo "--- subscriber"; cat "$work/sub.out" 2>/dev/null || true
  fi
  rm -rf "$work"
  exit "$status"
}
trap finish EXIT

# shellcheck source=tests/e2e/flow_steps.sh
. "$(dirname "$0")/flow_steps.sh"

# --- the robot: discovery, web interface, presence broker; an independent
# subscriber on the broker's loopback listener.
cat >"$work/robot.json" <<EOF
{ "brokerPort": 5617,
  "robots": [ { "address": "$address", "name": "E2E Robot", "version": "7.6.0", "status": "connectable" } ] }
EOF
ip netns exec "$KESTROVA_NETNS_ROBOTS" "$sim" --config "$work/robot.json" --verbose >"$work/robot.out" 2>&1 &
sim_pid=$!
wait_for 20 "robot-sim's presence broker did not start" grep -q "plain listener 127.0.0.1:" "$work/robot.out"
plain=$(sed -n 's/.*plain listener 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/robot.out" | head -n 1)
ip netns exec "$KESTROVA_NETNS_ROBOTS" mosquitto_sub -h 127.0.0.1 -p "$plain" -t 'CobotClient/#' -v \
  >"$work/sub.out" 2>&1 &
sub_pid=$!

# --- the program, in a home of its own, in its own process group.
mkdir -p "$home/.local/share" "$home/.config" "$home/.cache" "$home/runtime"
chmod 700 "$home/runtime"
start_app() {
  HOME=$home XDG_DATA_HOME=$home/.local/share XDG_CONFIG_HOME=$home/.config XDG_CACHE_HOME=$home/.cache \
    XDG_RUNTIME_DIR=$home/runtime QTWEBENGINE_DISABLE_SANDBOX=1 setsid "$app" >"$1" 2>&1 &
  app_pid=$!
  wait_for 30 "the home screen did not show" grep -qF "进入主页面" "$1"
  window=$(xdotool search --sync --onlyvisible --name '^Kestrova$' | head -n 1)
  local place
  place=$(xdotool getwindowgeometry "$window" | sed -n 's/.*Position: \([0-9]*,[0-9]*\).*/\1/p; s/.*Geometry: //p' | tr '\n' ' ')
  [[ $place == "0,0 1280x800 " ]] || fail "the window is at $place; the clicks are placed for 1280x800 at 0,0"
}
# Screen coordinates: the window fills the screen (the web view makes the
# program's native window anew, so its id does not last).
click() { xdotool mousemove --sync "$1" "$2" click 1; sleep 0.3; }
key() { xdotool key --delay 120 "$@"; sleep 0.3; }
# The page's links in document order from its start, frames included: a
# click on an empty part of the page, then Tab n times.
tab_to() { click 640 600; for ((i = 0; i < $1; i++)); do key Tab; done; }

log=$work/app.out
start_app "$log"
pass "the program started; its window fills the screen"

# 1. The robot in the table, chosen with the mouse, confirmed with Enter.
wait_for 30 "the robot did not appear in the table" grep -qF "发现设备: E2E Robot ($address)" "$log"
click 224 168   # the first row, under the tabs, the search field and the header
sleep 0.8
key Return
wait_for 30 "the robot's web interface got no request for its page" grep -qE "web request /\?lang=(en|zh)$" "$work/robot.out"
lang=$(sed -n 's/.*web request \/?lang=\(en\|zh\)$/\1/p' "$work/robot.out" | head -n 1)
grep -qF "准备连接的设备地址：http://$address:5613?lang=$lang" "$log" || fail "the page was not opened with lang=$lang"
wait_for 30 "the robot's page did not load" grep -qF "页面加载完成: http://$address:5613/?lang=$lang" "$log"
pass "the robot was chosen from the table; its page loaded with lang=$lang"

# 2. Presence: the program's identifier announced on the robot's broker.
client_id=$(sed -n 's/.*MQTT 客户端初始化成功，客户端ID: \([A-Za-z0-9_]*\).*/\1/p' "$log" | tail -n 1)
[[ -n $client_id ]] || fail "the presence channel did not start"
wait_for 20 "the broker's subscriber did not see Connected" grep -qxF "CobotClient/Connected $client_id" "$work/sub.out"
pass "an independent subscriber saw CobotClient/Connected $client_id"

# 3. A file offered in a frame: the interface's Downloads page (the tenth
# link of the robot's page), then the frame's file link (the seventh).
sleep 1.5
tab_to 10
key Return
wait_for 20 "the Downloads page did not open" grep -qF "web request /dl/frame" "$work/robot.out"
sleep 1
tab_to 7
key Return
saved=$home/Downloads/BrontaviDownload/frame-report.bin
wait_for 20 "the frame's file was not saved" grep -qF "文件下载完成，路径: $saved" "$log"
curl -sf "http://$address:5613/dl/file/frame-report.bin" -o "$work/expected.bin"
cmp "$saved" "$work/expected.bin" || fail "the saved file differs from the robot's"
pass "the file offered in a frame was saved byte for byte ($(stat -c %s "$saved") bytes)"

# 4. The log viewer from the page's title bar (under the tabs), and its
# export (the log viewer opens over the tabs).
click 1251 60
wait_for 10 "the log viewer did not open" grep -qF "用户查看日志" "$log"
click 1211 28
today=$(date +%Y%m%d)
export_file=$home/Documents/logs.$today.zip
wait_for 20 "the export was not written" test -s "$export_file"
names=$(unzip -Z1 "$export_file" | sort | tr '\n' ' ')
[[ $names == "$today.log manifest.json " ]] || fail "the export holds: $names"
unzip -p "$export_file" "$today.log" | grep -qF "文件下载完成，路径: $saved" || fail "the export lacks today's lines"
unzip -p "$export_file" manifest.json | grep -qF '"System Information"' || fail "the manifest is not there"
pass "the log viewer opened; the export holds today's log ($(unzip -p "$export_file" "$today.log" | wc -l) lines) and the manifest"

# 5. Back to the page, then leave it: "Exited" once, no will.
click 28 28
sleep 1
click 28 60
wait_for 10 "the page was not left" grep -qF "离开连接页面" "$log"
wait_for 10 "the broker's subscriber did not see Exited" grep -qxF "CobotClient/Exited $client_id" "$work/sub.out"
sleep 3
(($(grep -cxF "CobotClient/Exited $client_id" "$work/sub.out") == 1)) || fail "Exited was seen more than once (a will?)"
pass "leaving the page: the subscriber saw CobotClient/Exited $client_id once"

# 6. The robot back in the table.
wait_for 15 "the robot did not come back to the table" at_least "发现设备: E2E Robot ($address)" "$log" 2
pass "the robot is back in the table"

# 7. The manual dialog with a typed address and port (once the bar saying
# where the export went no longer covers the bottom bar).
sleep 4
click 1044 768
sleep 0.8
xdotool type --delay 40 "$address:5613"
key Return
wait_for 30 "the typed address was not opened" at_least "web request /?lang=$lang" "$work/robot.out" 2
at_least "准备连接的设备地址：http://$address:5613?lang=$lang" "$log" 2 || fail "the typed address was not the one opened"
wait_for 30 "the page of the typed address did not load" at_least "页面加载完成: http://$address:5613/?lang=$lang" "$log" 2
click 28 60
wait_for 10 "the page was not left" at_least "离开连接页面" "$log" 2
pass "the manual dialog connected to $address:5613"

# 8. A restart: the history holds both, and connects from its dialog.
stop_app
conf=$home/.config/Kestrova/Kestrova.conf
grep -qF '\"ip\":\"'"$address"':5613\"' "$conf" || fail "the history lacks the typed address"
grep -qF '{\"name\":\"E2E Robot\",\"ip\":\"'"$address"'\"}' "$conf" || fail "the history lacks the robot from the list"
log=$work/app2.out
start_app "$log"
click 1094 768
sleep 1
click 517 241   # the second entry: the robot chosen from the list
wait_for 30 "the history dialog did not connect" at_least "web request /?lang=$lang" "$work/robot.out" 3
grep -qF "准备连接的设备地址：http://$address:5613?lang=$lang" "$log" || fail "the history opened another address"
pass "after a restart the history held both connections and connected from its dialog"
echo "PASS: the whole flow"
