#!/usr/bin/env bash
# Installs what is missing, builds, and starts the client. Without a display
# it runs under a virtual one.
#
#   ./scripts/run.sh          the client alone (it probes the real networks)
#   ./scripts/run.sh --demo   the client beside simulated robot controllers,
#                             both inside private network namespaces (root
#                             only); robots appear, change and go away, as the
#                             client's log shows. Ctrl-C or closing the window
#                             ends it and removes the namespaces.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KESTROVA_BUILD_DIR:-$root/build}

demo=0
for arg in "$@"; do
  case $arg in
    --demo) demo=1 ;;
    *) echo "run: unknown argument: $arg (only --demo)" >&2; exit 2 ;;
  esac
done
if ((demo)) && [[ $(id -u) -ne 0 ]]; then
  echo "run: --demo needs root: the robots and the client run in network namespaces of their own" >&2
  exit 1
fi

"$root/scripts/setup.sh"
"$root/scripts/build.sh"

# Chromium will not run its sandbox as root; a root demo runs without it.
if [[ $(id -u) -eq 0 ]]; then
  export QTWEBENGINE_DISABLE_SANDBOX=1
fi

client=("$build/src/app/kestrova")
if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} ]]; then
  client=(xvfb-run -a -s "-screen 0 1920x1080x24" "${client[@]}")
fi
if ((!demo)); then
  exec "${client[@]}"
fi

sim=$build/tools/robot-sim/robot-sim
exec "$root/scripts/netns.sh" --networks 2 --robots-per-network 3 \
  --robots-command "exec '$sim' --config '$root/tools/robot-sim/demo.json' --addresses \"\$KESTROVA_NETNS_ROBOT_ADDRESSES\"" \
  -- "${client[@]}"
