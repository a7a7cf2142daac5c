#!/usr/bin/env bash
# Runs the discovery benchmark for 100, 1,000 and 5,000 robots, each in fresh
# network namespaces (root only). Usage: bench/discovery_bench.sh [build-dir]
# [seconds]. Figures go to standard error; the client's log is discarded.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
seconds=${2:-30}
for robots in 100 1000 5000; do
  "$root/scripts/netns.sh" --networks 20 --robots-per-network 250 -- \
    "$build/bench/discovery_bench" --robots "$robots" --seconds "$seconds" >/dev/null
done
