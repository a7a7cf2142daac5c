#!/usr/bin/env bash
# Installs every Debian 12 package that building, running and testing
# Kestrova needs. Idempotent: installs only what is missing. Run as root.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ pkgconf
  # the LLVM linker: links the programs that carry the web engine about three
  # times faster than the GNU linker
  lld
  qt6-base-dev qt6-webengine-dev qt6-webchannel-dev qt6-websockets-dev qt6-httpserver-dev
  libqt6opengl6-dev libgl-dev libpaho-mqtt-dev libpaho-mqttpp-dev libssl-dev libzip-dev
  # run: the window-system plug-ins, fonts, the toolkit's Chinese texts,
  # the system browser opener
  qt6-qpa-plugins fonts-noto-cjk fonts-material-design-icons-iconfont qt6-translations-l10n xdg-utils
  # the log marks (💡 ⚠️ ⛔) in the log viewer
  fonts-noto-color-emoji
  # test and demo: display, broker, network namespaces, download comparison
  xvfb xauth mosquitto mosquitto-clients iproute2 procps curl
  # the end-to-end test types on the real program's window; a widget test
  # asks a window to close as a window manager does (libxcb)
  xdotool libxcb1-dev
  # the accessibility test reads the real program as a screen reader does
  # (AT-SPI on a private session bus) and closes its window as a window
  # manager would (WM_DELETE_WINDOW)
  at-spi2-core python3-pyatspi dbus-x11 python3-xlib
  # test and benchmark: reading back and comparing the log export; the
  # immutable flag for a log file that cannot be deleted
  zip unzip e2fsprogs
  # benchmark: spdlog's asynchronous logger, the logging benchmark's reference
  libspdlog-dev
  # tools: the website's QR code picture (tools/images/make_images.sh)
  qrencode
  # fuzzing (scripts/fuzz.sh): libFuzzer and its sanitizers; Qt's
  # JavaScript engine checks the script-literal escaper
  clang-14 libclang-rt-14-dev qt6-declarative-dev
  # the Windows side compile-checked on Linux (scripts/check_windows.sh):
  # the MinGW-w64 cross compiler and resource compiler
  g++-mingw-w64-x86-64-posix
  # the Windows build of the program (scripts/windows_deps.sh): the zlib
  # that libzip links there
  libz-mingw-w64-dev
  # the Windows side built, tested and packaged on Linux
  # (scripts/test_windows.sh): the Win32 helpers' test library (one header),
  # NSIS's makensis for the installer
  doctest-dev nsis
  # the program's tests under Wine (scripts/test_windows_program.sh): fc-list
  # names the font folders Wine is given
  fontconfig
  # packaging: the package's dependencies (dpkg-shlibdeps), the desktop entry check
  dpkg-dev file desktop-file-utils
)
# Installed without their recommended packages: Wine 8 running 64-bit
# console programs (scripts/test_windows.sh) needs wine64 and its library
# only, not the 32-bit half, the desktop integration, fonts and multimedia
# libraries it recommends (some 60 packages).
bare_packages=(wine64)

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
missing=()
for p in "${packages[@]}"; do
  installed "$p" || missing+=("$p")
done
missing_bare=()
for p in "${bare_packages[@]}"; do
  installed "$p" || missing_bare+=("$p")
done

if ((${#missing[@]} + ${#missing_bare[@]} == 0)); then
  echo "setup: all $((${#packages[@]} + ${#bare_packages[@]})) packages present"
  exit 0
fi

if [[ $(id -u) -ne 0 ]]; then
  echo "setup: missing packages: ${missing[*]} ${missing_bare[*]}; run as root to install them" >&2
  exit 1
fi

echo "setup: installing ${missing[*]} ${missing_bare[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
if ((${#missing[@]})); then
  # With recommended packages, as a desktop installation has them.
  apt-get install -y -qq "${missing[@]}" >/dev/null
fi
if ((${#missing_bare[@]})); then
  apt-get install -y -qq --no-install-recommends "${missing_bare[@]}" >/dev/null
fi
echo "setup: done"
