#!/usr/bin/env bash
# Gathers the licence texts of the third-party components the program is
# built from into assets/licenses/, from Debian's copyright files and its
# common licence texts. The list of components and what each one shows is
# assets/licenses/components.json; run this after adding a component there
# or after a library upgrade:
#     tools/licenses/collect_licenses.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=$root/assets/licenses
doc=/usr/share/doc
common=/usr/share/common-licenses

# file name in assets/licenses  <-  source text
sources=(
  "qt-base.txt:$doc/libqt6core6/copyright"
  "qt-webchannel.txt:$doc/libqt6webchannel6/copyright"
  "qt-websockets.txt:$doc/libqt6websockets6/copyright"
  "qt-webengine-chromium.txt:$doc/libqt6webenginecore6/copyright"
  "paho-mqtt-c.txt:$doc/libpaho-mqtt1.3/copyright"
  "paho-mqtt-cpp.txt:$doc/libpaho-mqttpp3-1/copyright"
  "libzip.txt:$doc/libzip4/copyright"
  "zlib.txt:$doc/zlib1g/copyright"
  "openssl.txt:$doc/libssl3/copyright"
  "noto-cjk.txt:$doc/fonts-noto-cjk/copyright"
  "material-icons.txt:$doc/fonts-material-design-icons-iconfont/copyright"
  "LGPL-3.0.txt:$common/LGPL-3"
  "GPL-2.0.txt:$common/GPL-2"
  "GPL-3.0.txt:$common/GPL-3"
  "Apache-2.0.txt:$common/Apache-2.0"
)

for entry in "${sources[@]}"; do
  name=${entry%%:*}
  source=${entry#*:}
  if [[ ! -f $source ]]; then
    echo "collect_licenses: $source is missing (install the package that ships it)" >&2
    exit 1
  fi
  cp "$source" "$out/$name"
done
echo "licence texts written to $out"
