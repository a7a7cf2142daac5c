#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite under a
# virtual display. Extra arguments go to ctest (e.g. -R logger).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KESTROVA_BUILD_DIR:-$root/build}

"$root/scripts/setup.sh"
"$root/scripts/build.sh"

# Chromium refuses its sandbox as root; tests only.
export QTWEBENGINE_DISABLE_SANDBOX=1
cd "$build"
xvfb-run -a -s "-screen 0 1920x1080x24" \
  ctest --output-on-failure --timeout 600 "$@"
