#!/usr/bin/env bash
# End to end: the real client, started as a user starts it, finds robots that
# only its subnet broadcast probe reaches. Run through scripts/netns.sh with
# --prefix (ctest does, for a /16 and a /25 network), with robot-sim answering
# in the robots' namespace:
#
#   scripts/netns.sh --or-skip --prefix 16 --robots-per-network 2 \
#     --robots-command 'robot-sim --addresses "$KESTROVA_NETNS_ROBOT_ADDRESSES"' \
#     -- tests/e2e/subnet_discovery.sh KESTROVA_EXECUTABLE
#
# Exits 77 (skipped) without namespaces: the client must never probe the
# machine's real networks.
set -euo pipefail
client=${1:?usage: subnet_discovery.sh KESTROVA_EXECUTABLE}
if [[ -n ${KESTROVA_NETNS_SKIP:-} || -z ${KESTROVA_NETNS_CLIENT:-} ]]; then
  echo "skipped: no network namespaces (${KESTROVA_NETNS_SKIP:-not run through scripts/netns.sh})"
  exit 77
fi

home=$(mktemp -d /tmp/kestrova-e2e-XXXXXX)
client_pid=
finish() {
  local status=$?
  if [[ -n $client_pid ]]; then
    kill -TERM -- "-$client_pid" 2>/dev/null || true
    wait "$client_pid" 2>/dev/null || true
  fi
  rm -rf "$home"
  exit "$status"
}
trap finish EXIT
mkdir -p "$home/.local/share" "$home/.config" "$home/.cache" "$home/runtime"
chmod 700 "$home/runtime"

# Its own process group, so that the client and its display end together.
HOME=$home XDG_DATA_HOME=$home/.local/share XDG_CONFIG_HOME=$home/.config \
  XDG_CACHE_HOME=$home/.cache XDG_RUNTIME_DIR=$home/runtime QTWEBENGINE_DISABLE_SANDBOX=1 \
  setsid "$(dirname "$0")/../../scripts/own_display.sh" --screen 1280x800x24 "$client" >"$home/client.out" 2>&1 &
client_pid=$!

# The splash screen takes 2 s, the first probe 2 s more.
found=0
for _ in $(seq 100); do
  found=0
  for robot in $KESTROVA_NETNS_ROBOT_ADDRESSES; do
    if grep -rhs --include='*.log' -F "发现设备: " "$home/.local/share" | grep -qF "($robot)"; then
      found=$((found + 1))
    fi
  done
  (( found == $(wc -w <<<"$KESTROVA_NETNS_ROBOT_ADDRESSES") )) && break
  sleep 0.2
done
if (( found != $(wc -w <<<"$KESTROVA_NETNS_ROBOT_ADDRESSES") )); then
  echo "FAIL: the client found $found of the robots $KESTROVA_NETNS_ROBOT_ADDRESSES"
  grep -rhs --include='*.log' -E '发现设备|搜索|发送' "$home/.local/share" | tail -20 || true
  tail -20 "$home/client.out" || true
  exit 1
fi
echo "PASS: the client found the robots $KESTROVA_NETNS_ROBOT_ADDRESSES"
