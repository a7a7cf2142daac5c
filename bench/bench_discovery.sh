#!/usr/bin/env bash
# Runs the discovery benchmark for 100, 1,000, 5,000 and 20,000 robots, each
# in fresh network namespaces with 250 robots per /24 network (root only).
# Usage: bench/bench_discovery.sh [build-dir] [seconds] [robots...].
# Figures go to standard error; the client's log is discarded.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
seconds=${2:-30}
shift $(($# < 2 ? $# : 2))
sizes=("$@")
((${#sizes[@]})) || sizes=(100 1000 5000 20000)
for robots in "${sizes[@]}"; do
  networks=$(((robots + 249) / 250))
  "$root/scripts/netns.sh" --networks $((networks < 20 ? 20 : networks)) --robots-per-network 250 -- \
    "$build/bench/bench_discovery" --robots "$robots" --seconds "$seconds" >/dev/null
done
