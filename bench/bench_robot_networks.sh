#!/usr/bin/env bash
# Runs the robot-networks benchmark: 16 networks of 256 addresses behind a
# router namespace with 1,000 robots answering among them (63 addresses made
# in each network, the first 1,000 used), and 200 robots on the client's own
# link that broadcast discovery finds; under a virtual display, in fresh
# network namespaces (root only).
# Usage: bench/bench_robot_networks.sh [build-dir] [seconds] [rounds]. Figures
# go to standard error; the client's log is discarded.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
seconds=${2:-30}
rounds=${3:-2}
"$root/scripts/netns.sh" --router --networks 16 --robots-per-network 63 --link-robots 200 -- \
  xvfb-run -a -s "-screen 0 1920x1080x24" \
  "$build/bench/bench_robot_networks" --robots 1000 --seconds "$seconds" --rounds "$rounds" >/dev/null
