#!/usr/bin/env bash
# End to end: the real program read as a screen reader reads it (AT-SPI on
# the test's private session bus, tests/e2e/atspi_reader.py), against
# robot-sim playing two robots with their web interface, in English, then,
# after the language button was pressed through AT-SPI, in Chinese: every
# control of the home screen, its "more" menu, the manual-connection and
# connection dialogs and the robot page's title bar is named in the language
# shown; the robot table reads its rows and cells (name, address, status)
# under the column titles.
#
# ctest runs it in network namespaces, on a display and a session bus of
# its own:
#
#   scripts/netns.sh --or-skip --networks 1 --robots-per-network 2 -- \
#     scripts/own_display.sh --screen 1280x800x24 dbus-run-session -- \
#     tests/e2e/accessibility_walk.sh KESTROVA ROBOT_SIM
#
# Exits 77 (skipped) without namespaces.
set -euo pipefail
app=${1:?usage: accessibility_walk.sh KESTROVA_EXECUTABLE ROBOT_SIM_EXECUTABLE}
sim=${2:?usage: accessibility_walk.sh KESTROVA_EXECUTABLE ROBOT_SIM_EXECUTABLE}
here=$(cd "$(dirname "$0")" && pwd)
if [[ -n ${KESTROVA_NETNS_SKIP:-} || -z ${KESTROVA_NETNS_CLIENT:-} ]]; then
  echo "skipped: no network namespaces (${KESTROVA_NETNS_SKIP:-not run through scripts/netns.sh})"
  exit 77
fi
read -r first second _ <<<"$KESTROVA_NETNS_ROBOT_ADDRESSES"
work=$(mktemp -d /tmp/kestrova-reader-XXXXXX)
source "$here/desk_session.sh"

cat >"$work/robots.json" <<EOF
[ { "name": "Reader Robot One", "address": "$first", "status": "connectable" },
  { "name": "Reader Robot Two", "address": "$second", "status": "occupied" } ]
EOF
cat >"$work/sim.json" <<EOF
{ "brokerPort": 5617,
  "robots": [ { "address": "$first", "name": "Reader Robot One", "version": "7.6.0", "status": "connectable" },
              { "address": "$second", "name": "Reader Robot Two", "version": "7.6.0", "status": "occupied" } ] }
EOF
ip netns exec "$KESTROVA_NETNS_ROBOTS" "$sim" --config "$work/sim.json" >"$work/robot.out" 2>&1 &
extra_pids+=($!)
wait_for 20 "robot-sim's robots did not start" bash -c "(( \$(grep -c 'presence ready' '$work/robot.out') >= 2 ))"

# English first: the system's language decides, nothing is stored yet.
start_app "$app" LANG=en_US.UTF-8

reader=("/usr/bin/python3" "$here/atspi_reader.py")
"${reader[@]}" walk en "$work/robots.json"
"${reader[@]}" switch-language
"${reader[@]}" walk zh "$work/robots.json"
echo "PASS: every control named in English and in Chinese; the robot table read in both"
