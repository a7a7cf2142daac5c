#!/usr/bin/env bash
# Makes the program's pictures in assets/images/: the start-up picture and
# the logo (drawn by draw_images) and the QR code of the website (qrencode);
# and the application icon in assets/icons/ (hicolor sizes and a Windows .ico).
# Run after changing draw_images.cpp or the website address:
#     tools/images/make_images.sh        (after scripts/build.sh)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${KESTROVA_BUILD_DIR:-$root/build}
out=$root/assets/images

cmake --build "$build" --target draw_images
QT_QPA_PLATFORM=offscreen "$build/tools/images/draw_images" "$out" "$root/assets/icons"

# The address behind the `website` message, with its scheme.
website=https://www.kestrova.example
qrencode --type=PNG --level=M --size=10 --margin=2 --output="$out/wechat_qrcode.png" "$website"
echo "images written to $out"
