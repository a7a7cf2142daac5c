#!/usr/bin/env bash
# Runs the home-screen benchmark with 5,000 simulated robots in fresh
# network namespaces, under a virtual display (root only).
# Usage: bench/home_bench.sh [build-dir] [seconds]. Figures go to standard
# error; the client's log is discarded.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
seconds=${2:-30}
"$root/scripts/netns.sh" --networks 20 --robots-per-network 250 -- \
  xvfb-run -a -s "-screen 0 1920x1080x24" \
  "$build/bench/home_bench" --robots 5000 --seconds "$seconds" >/dev/null
