#!/usr/bin/env bash
# Configures and builds Kestrova into build/ (or $KESTROVA_BUILD_DIR).
# KESTROVA_CMAKE_ARGS adds options to the first configuration of a folder
# (e.g. "-DKESTROVA_SANITIZE=address,undefined").
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KESTROVA_BUILD_DIR:-$root/build}
if [[ ! -f $build/build.ninja ]]; then
  # shellcheck disable=SC2086 # the extra options are words on purpose
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${KESTROVA_CMAKE_ARGS:-}
fi
cmake --build "$build" --parallel "$(nproc)"
