#!/usr/bin/env bash
# Installs what is missing, builds, and starts the client. Without a display
# it runs under a virtual one. Extra arguments: --demo starts simulated robot
# controllers beside it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KESTROVA_BUILD_DIR:-$root/build}

"$root/scripts/setup.sh"
"$root/scripts/build.sh"

# Chromium will not run its sandbox as root; a root demo runs without it.
if [[ $(id -u) -eq 0 ]]; then
  export QTWEBENGINE_DISABLE_SANDBOX=1
fi

client=("$build/src/app/kestrova")
if [[ -z ${DISPLAY:-} ]]; then
  client=(xvfb-run -a -s "-screen 0 1920x1080x24" "${client[@]}")
fi
exec "${client[@]}"
