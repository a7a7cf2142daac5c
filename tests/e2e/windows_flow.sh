#!/usr/bin/env bash
# End to end on Windows' code paths: the Windows test build of the program
# (MinGW-w64, no web view) under Wine, driven as a user drives it (xdotool on
# its window), against robot-sim running natively in the robots' namespace:
#
#   a robot on the client's link is found by broadcast through Winsock and
#   listed with its status; the robots behind a router are found by unicast
#   once their network is typed into the robot-networks dialog; a robot chosen
#   from the table shows the build's notice in place of its page; the log
#   viewer shows the day's log from %APPDATA%\Kestrova\Kestrova\logs and
#   exports it to Documents (read back with unzip); the language switched;
#   the history, the robot networks and the language are in the registry
#   (HKCU\Software\Kestrova\Kestrova, with their value types) and are read
#   back at a second run, which connects from the history dialog after asking
#   the robot for its record by unicast.
#
# scripts/test_windows_program.sh runs it in network namespaces on a display:
#
#   scripts/netns.sh --router --networks 1 --robots-per-network 2 --link-robots 1 -- \
#     xvfb-run -a -s "-screen 0 1400x900x24" tests/e2e/windows_flow.sh KESTROVA_EXE ROBOT_SIM
#
# with WINEPREFIX (a prefix made for the run) and the Wine settings in the
# environment. Screenshots of the screens and dialogs in both languages go to
# $KESTROVA_WINDOWS_SCREENSHOTS when that is set. Exits 77 (skipped) without
# namespaces.
set -euo pipefail
app=${1:?usage: windows_flow.sh KESTROVA_EXE ROBOT_SIM}
sim=${2:?usage: windows_flow.sh KESTROVA_EXE ROBOT_SIM}
if [[ -n ${KESTROVA_NETNS_SKIP:-} || -z ${KESTROVA_NETNS_CLIENT:-} || -z ${KESTROVA_NETNS_LINK_ROBOT_ADDRESSES:-} ]]; then
  echo "skipped: no network namespaces with a router (${KESTROVA_NETNS_SKIP:-not run through scripts/netns.sh --router})"
  exit 77
fi
: "${WINEPREFIX:?the Wine prefix}"
for tool in xdotool unzip import; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (scripts/setup.sh installs it)"; exit 1; }
done
wine=/usr/lib/wine/wine64

link=${KESTROVA_NETNS_LINK_ROBOT_ADDRESSES%% *}
read -r routed1 routed2 _ <<<"$KESTROVA_NETNS_ROBOT_ADDRESSES"
network=${routed1%.*}.0/24
today=$(date +%Y%m%d)
profile=$WINEPREFIX/drive_c/users/$(id -un)
logs=$profile/AppData/Roaming/Kestrova/Kestrova/logs
key='HKCU\Software\Kestrova\Kestrova'
shots=${KESTROVA_WINDOWS_SCREENSHOTS:-}
work=$(mktemp -d /tmp/kestrova-windows-flow-XXXXXX)
app_pid=
sim_pid=
finish() {
  local status=$?
  if ((status != 0 && status != 77)) && [[ -n $shots ]]; then
    import -window root "$shots/failure.png" 2>/dev/null || true
  fi
  [[ -n $app_pid ]] && kill "$app_pid" 2>/dev/null
  [[ -n $sim_pid ]] && kill "$sim_pid" 2>/dev/null
  wait 2>/dev/null || true
  if ((status != 0 && status != 77)); then
    echo "--- program (without its stack lines, last lines)"
    grep -v -E '^#[01] |^[0-9]{4}-' "$work"/app*.out 2>/dev/null | tail -n 40 || true
    echo "--- robot-sim (last lines)"; tail -n 20 "$work/robot.out" 2>/dev/null || true
  fi
  rm -rf "$work"
  exit "$status"
}
trap finish EXIT

# shellcheck source=tests/e2e/flow_steps.sh
. "$(dirname "$0")/flow_steps.sh"
logged() { grep -qF -- "$1" "$log"; }
# A registry value as `reg query` gives it: its type and data.
registry() { # <name>
  "$wine" reg query "$key" /v "$1" 2>/dev/null | tr -d '\r' | sed -n -E "s/^ +$1 +(REG_[A-Z_]+) +(.*)\$/\\1 \\2/p"
}
has_registry() { [[ $(registry "$1") == "$2" ]]; }
has_any_registry() { [[ -n $(registry "$1") ]]; }
# Wine draws the window without a frame of the desktop's: the clicks are
# placed from its top-left corner. Wine repaints a moment after an input.
click() { # <x> <y> within the window
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$window")"
  xdotool mousemove --sync $((X + $1)) $((Y + $2)) click 1
  sleep 1
}
key() { xdotool key --delay 120 "$@"; sleep 1; }
shot() { # <name>
  [[ -z $shots ]] && return 0
  sleep 1.5
  import -window root "$shots/$1.png"
}
# The controls, from the window's top-left corner (1280x800).
bar_language=(994 768)
bar_manual=(1043 768)
bar_history=(1093 768)
bar_more=(1243 768)
menu_log_viewer=(1146 697)
menu_robot_networks=(1159 745)
# Pages in a tab sit under the tab bar (32 pixels); the log viewer opens
# over it.
search_field=(200 62)
first_row=(222 168)
notice_back=(27 60)
title_back=(27 28)
log_export=(1211 28)
history_first_entry=(518 185)

# --- the robots: one on the client's link, two behind the router (each with
# another status).
cat >"$work/robots.json" <<EOF
{ "robots": [
  { "address": "$link", "name": "Link Robot", "version": "7.6.0", "status": "connectable" },
  { "address": "$routed1", "name": "Routed Robot 1", "version": "7.5.2", "status": "occupied" },
  { "address": "$routed2", "name": "Routed Robot 2", "version": "7.4.0", "status": "unavailable" } ] }
EOF
ip netns exec "$KESTROVA_NETNS_ROBOTS" "$sim" --no-web --config "$work/robots.json" >"$work/robot.out" 2>&1 &
sim_pid=$!
wait_for 20 "robot-sim did not start" grep -q "answering discovery" "$work/robot.out"

# --- the program, as installed: its DLLs and plug-ins beside it.
start_app() { # <output file>
  log=$1
  env -u WINEPATH -u QT_PLUGIN_PATH "$wine" "$app" >"$log" 2>&1 &
  app_pid=$!
  wait_for 60 "the home screen did not show" logged "进入主页面"
  window=$(xdotool search --sync --onlyvisible --name '^Kestrova$' | head -n 1)
  [[ -n $window ]] || fail "no window named Kestrova"
}
stop_app() {
  # As a user closes it: Alt+F4, which Windows turns into closing the window.
  xdotool windowfocus --sync "$window" 2>/dev/null || true
  key alt+F4
  wait_for 20 "the window did not close after Alt+F4" window_gone
  wait_for 20 "the program did not leave its screens" logged "离开主页面"
  local tries=100
  while kill -0 "$app_pid" 2>/dev/null && ((tries-- > 0)); do sleep 0.2; done
  if kill -0 "$app_pid" 2>/dev/null; then
    # Seen under Wine: the process of the MinGW-w64 build does not end once
    # its window has closed and its preferences and log are written (its
    # last thread waits in the C++ runtime's DLL as the process ends).
    echo "NOTE: the program's process did not end 20 s after its window closed; ended (docs/windows.md)"
    kill -KILL "$app_pid" 2>/dev/null
    wait "$app_pid" 2>/dev/null || true
  else
    wait "$app_pid" || fail "the program ended with status $?"
  fi
  app_pid=
  "${WINESERVER:-/usr/lib/wine/wineserver}" -w
}
window_gone() { ! xdotool search --onlyvisible --name 'Kestrova$' >/dev/null 2>&1; }
no_listening_failures() {
  (($(count "监听响应失败" "$log") == 0)) || fail "discovery's socket failed: $(grep -F "监听响应失败" "$log" | head -n 1)"
}

# === the first run ===========================================================
start_app "$work/app1.out"
pass "the program started under Wine ($("$wine" --version))"

# 1. Found by broadcast through Winsock, listed with its status.
wait_for 30 "the robot on the link was not found by broadcast" logged "发现设备: Link Robot ($link)"
shot home-en
pass "the robot on the link was found by broadcast"

# 2. The dialogs in English.
click "${bar_history[@]}"
shot history-en
key Escape
click "${bar_manual[@]}"
shot manual-connection-en
key Escape

# 3. The robots behind the router, by unicast once their network is stored.
click "${bar_more[@]}"
shot more-menu-en
click "${menu_robot_networks[@]}"
xdotool type --delay 40 "$network"
key Return
wait_for 10 "the robot network was not stored" logged "保存机器人网络: $network"
wait_for 30 "the robots behind the router were not found by unicast" logged "发现设备: Routed Robot 1 ($routed1)"
wait_for 30 "the second robot behind the router was not found" logged "发现设备: Routed Robot 2 ($routed2)"
shot robot-networks-en
key Escape
shot home-three-robots-en
wait_for 10 "the robot network is not in the registry as a list" has_registry robotNetworks "REG_MULTI_SZ $network"
pass "the robots behind the router were found by unicast; the network is in the registry (REG_MULTI_SZ)"

# 4. A robot chosen from the table: the confirmation, then the notice.
click "${search_field[@]}"
xdotool type --delay 40 "Link"
sleep 1
click "${first_row[@]}"
shot connect-dialog-en
key Return
wait_for 10 "the robot was not opened" logged "准备连接的设备地址：http://$link:5613?lang=en"
shot robot-page-notice-en
wait_for 10 "the history is not in the registry" \
  has_registry connectionHistory "REG_MULTI_SZ {\"name\":\"Link Robot\",\"ip\":\"$link\"}"
pass "the robot chosen from the table opened the notice; the history is in the registry (REG_MULTI_SZ)"
click "${notice_back[@]}"
click "${search_field[@]}"
key ctrl+a BackSpace

# 5. The day's log under %APPDATA%, shown by the log viewer and exported.
[[ -s $logs/$today.log ]] || fail "no day's log at $logs/$today.log"
grep -qF "保存机器人网络: $network" "$logs/$today.log" || fail "the day's log lacks this run's lines"
click "${bar_more[@]}"
click "${menu_log_viewer[@]}"
sleep 1
shot log-viewer-en
# The export holds what the viewer lists: it shows the day's file.
click "${log_export[@]}"
export_file=$profile/Documents/logs.$today.zip
wait_for 20 "the export was not written to Documents" test -s "$export_file"
names=$(unzip -Z1 "$export_file" | sort | tr '\n' ' ')
[[ $names == "$today.log manifest.json " ]] || fail "the export holds: $names"
unzip -p "$export_file" "$today.log" | grep -qF "保存机器人网络: $network" || fail "the export lacks today's lines"
manifest=$(unzip -p "$export_file" manifest.json)
grep -qF '"Platform": "windows"' <<<"$manifest" || fail "the manifest's platform: $manifest"
version=$(env -u WINEPATH -u QT_PLUGIN_PATH "$wine" "$app" --version 2>/dev/null | tr -d '\r' | sed -n -E 's/^Kestrova ([0-9.]+) \(build ([0-9]+)\).*/\1.\2/p') || true
grep -qF "\"App Version\": \"${version:-1.0.0.1}\"" <<<"$manifest" || fail "the manifest's version (the version resource's): $manifest"
grep -qF '"productName": "Microsoft Windows' <<<"$manifest" || fail "the manifest's system facts: $manifest"
shot log-viewer-exported-en
pass "the day's log is in $logs, the viewer showed it, the export in Documents holds it and the manifest"
click "${title_back[@]}"
# The bar saying where the export went covers the bottom bar for a while.
sleep 4

# 6. The language switched; the dialogs in Chinese.
# On a system shown in English the first press keeps English and stores it;
# the next one switches to Chinese.
click "${bar_language[@]}"
wait_for 10 "the language was not stored" has_any_registry language_code
if has_registry language_code "REG_SZ en"; then
  has_registry country_code "REG_SZ US" || fail "the country code is $(registry country_code)"
  click "${bar_language[@]}"
fi
wait_for 10 "the language was not stored" has_registry language_code "REG_SZ zh"
has_registry country_code "REG_SZ CN" || fail "the country code is $(registry country_code)"
shot home-zh
click "${bar_history[@]}"
shot history-zh
key Escape
click "${bar_manual[@]}"
shot manual-connection-zh
key Escape
click "${bar_more[@]}"
shot more-menu-zh
click "${menu_robot_networks[@]}"
shot robot-networks-zh
key Escape
click "${bar_more[@]}"
click "${menu_log_viewer[@]}"
sleep 1
shot log-viewer-zh
click "${title_back[@]}"
pass "the language switched to Chinese and is in the registry (REG_SZ)"

no_listening_failures
stop_app
pass "the program ended after Alt+F4"

# === the second run: what the registry holds is read back ====================
start_app "$work/app2.out"
wait_for 30 "the stored robot network was not read back" logged "发现设备: Routed Robot 1 ($routed1)"
shot home-second-run-zh
click "${bar_history[@]}"
shot history-second-run-zh
click "${history_first_entry[@]}"
wait_for 10 "the history entry was not asked for its record" logged "查询设备信息: $link"
wait_for 10 "the robot's record did not come by unicast" logged "设备信息: Link Robot ($link) 7.6.0"
wait_for 10 "the history did not connect in the stored language" logged "准备连接的设备地址：http://$link:5613?lang=zh"
shot robot-page-notice-zh
pass "the second run read the robot network, the history and the language back from the registry"
click "${notice_back[@]}"
click "${bar_language[@]}"
wait_for 10 "the language switched back was not stored" has_registry language_code "REG_SZ en"
no_listening_failures
stop_app
(($(count "💡 进入主页面" "$logs/$today.log") >= 2)) || fail "the two runs did not both append to $today.log"
pass "both runs appended to the day's log"
echo "PASS: the Windows program end to end"
