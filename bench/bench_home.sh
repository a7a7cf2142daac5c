#!/usr/bin/env bash
# Runs the home-screen benchmark with 5,000 simulated robots (or the number
# given), 250 per /24 network, in fresh network namespaces, under a virtual
# display (root only).
# Usage: bench/bench_home.sh [build-dir] [seconds] [robots]. Figures go to
# standard error; the client's log is discarded.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
seconds=${2:-30}
robots=${3:-5000}
networks=$(((robots + 249) / 250))
"$root/scripts/netns.sh" --networks $((networks < 20 ? 20 : networks)) --robots-per-network 250 -- \
  xvfb-run -a -s "-screen 0 1920x1080x24" \
  "$build/bench/bench_home" --robots "$robots" --seconds "$seconds" >/dev/null
