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
shooter=("$build/tools/screenshots/kestrova_screenshots" "$out")
if [[ -z ${DISPLAY:-} ]]; then
  shooter=(xvfb-run -a -s "-screen 0 1920x1080x24" "${shooter[@]}")
fi
"${shooter[@]}" >/dev/null

docs=$root/docs/screenshots
mkdir -p "$docs"
shown=(splash-en home-en home-zh home-empty-en home-empty-zh robot-not-found-en robot-not-found-zh
       more-menu-en more-menu-zh help-en help-zh about-en about-zh licenses-en licenses-zh
       log-viewer-en log-viewer-zh)
for name in "${shown[@]}"; do
  if command -v convert >/dev/null; then
    convert "$out/$name.png" -strip -dither None -colors 256 "PNG8:$docs/$name.png"
  else
    cp "$out/$name.png" "$docs/$name.png"
  fi
done
echo "screenshots: all in $out, README's in $docs"
