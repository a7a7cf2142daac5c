#!/usr/bin/env bash
# Renders every screen in English and Chinese into build/screenshots/ and
# refreshes the ones README.md shows in docs/screenshots/ (reduced to 256
# colours when ImageMagick's convert is installed). Needs a built tree
# (scripts/build.sh); runs under a virtual display when there is none.
#     tools/screenshots/update_screenshots.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${KESTROVA_BUILD_DIR:-$root/build}
out=$build/screenshots

cmake --build "$build" --target kestrova_screenshots robot-sim
rm -rf "$out"
# The robot page runs Chromium, which will not run its sandbox as root.
if [[ $(id -u) -eq 0 ]]; then
  export QTWEBENGINE_DISABLE_SANDBOX=1
fi
shooter=("$build/tools/screenshots/kestrova_screenshots" "$out")
if [[ -z ${DISPLAY:-} ]]; then
  shooter=(xvfb-run -a -s "-screen 0 1920x1080x24" "${shooter[@]}")
fi
"${shooter[@]}" >/dev/null

docs=$root/docs/screenshots
mkdir -p "$docs"
screens=(home home-occupied-message robot-menu home-empty robot-not-found connect-dialog
         manual-connection history more-menu robot-networks home-filter home-filter-empty help about licenses log-viewer log-viewer-export
         robot-page robot-page-settings page-dialog robot-page-download robot-page-download-error robot-page-download-progress
         robot-page-loading)
shown=(splash-en)
for screen in "${screens[@]}"; do
  shown+=("$screen-en" "$screen-zh")
done
for name in "${shown[@]}"; do
  if command -v convert >/dev/null; then
    convert "$out/$name.png" -strip -dither None -colors 256 "PNG8:$docs/$name.png"
  else
    cp "$out/$name.png" "$docs/$name.png"
  fi
done
echo "screenshots: all in $out, README's in $docs"
