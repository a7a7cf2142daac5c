#!/usr/bin/env bash
# Renders every screen in English and Chinese into build/screenshots/, and
# again at 150 % scaling (QT_SCALE_FACTOR=1.5, on a 1920x1080 screen: the
# window as large as fits, 1280x720) into build/screenshots-150/, and
# refreshes the ones README.md shows in docs/screenshots/ and
# docs/screenshots/150/ (reduced to 256 colours when ImageMagick's convert is
# installed). Needs a built tree (scripts/build.sh); runs under a virtual
# display of 1920x1080 when there is none.
#     tools/screenshots/update_screenshots.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${KESTROVA_BUILD_DIR:-$root/build}
out=$build/screenshots
out150=$build/screenshots-150

cmake --build "$build" --target kestrova_screenshots robot-sim
rm -rf "$out" "$out150"
# The robot page runs Chromium, which will not run its sandbox as root.
if [[ $(id -u) -eq 0 ]]; then
  export QTWEBENGINE_DISABLE_SANDBOX=1
fi
shooter=("$build/tools/screenshots/kestrova_screenshots")
if [[ -z ${DISPLAY:-} ]]; then
  shooter=(xvfb-run -a -s "-screen 0 1920x1080x24" "${shooter[@]}")
fi
"${shooter[@]}" "$out" >/dev/null
QT_SCALE_FACTOR=1.5 "${shooter[@]}" "$out150" >/dev/null

docs=$root/docs/screenshots
mkdir -p "$docs"
screens=(home home-occupied-message robot-menu home-empty robot-not-found connect-dialog
         manual-connection history more-menu robot-networks home-filter home-filter-empty help about licenses log-viewer log-viewer-export
         robot-page robot-page-settings page-dialog robot-page-download robot-page-download-error robot-page-download-progress
         robot-page-loading robot-tabs robot-tabs-list)
shown=(splash-en)
for screen in "${screens[@]}"; do
  shown+=("$screen-en" "$screen-zh")
done
# At 150 %: the main screens and dialogs, and the keyboard's mark.
screens150=(home home-keyboard-button home-empty robot-not-found connect-dialog manual-connection history
            more-menu robot-networks help about log-viewer robot-page)
shown150=(splash-en)
for screen in "${screens150[@]}"; do
  shown150+=("$screen-en" "$screen-zh")
done
publish() {
  if command -v convert >/dev/null; then
    convert "$1" -strip -dither None -colors 256 "PNG8:$2"
  else
    cp "$1" "$2"
  fi
}
mkdir -p "$docs/150"
for name in "${shown[@]}"; do
  publish "$out/$name.png" "$docs/$name.png"
done
for name in "${shown150[@]}"; do
  publish "$out150/$name.png" "$docs/150/$name.png"
done
echo "screenshots: all in $out and $out150, README's in $docs"
