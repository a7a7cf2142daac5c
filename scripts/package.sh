#!/usr/bin/env bash
# Builds the installable package: a Debian package in build/packages/
# (or $KESTROVA_BUILD_DIR/packages/). Prints the package's path last.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KESTROVA_BUILD_DIR:-$root/build}

"$root/scripts/setup.sh"
"$root/scripts/build.sh"
cd "$build"
cpack -G DEB -B "$build/packages" >/dev/null
package=$(ls -t "$build"/packages/kestrova_*.deb | head -n 1)
echo "$package"
