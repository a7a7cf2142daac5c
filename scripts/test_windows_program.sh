#!/usr/bin/env bash
# The program itself on Windows' code paths, under Wine (a step of CI after
# the Linux suite, whose robot-sim it uses):
#   1. Qt for Windows, Paho MQTT and libzip cross-built from Debian's sources
#      (scripts/windows_deps.sh: a cache folder outside the clone, built only
#      when missing);
#   2. the Windows test build: every part of the program but the connection
#      page (KESTROVA_WEBVIEW OFF: no Qt WebEngine here), with its version
#      resource, built with MinGW-w64 into build-windows-test/ (or
#      $KESTROVA_WINDOWS_TEST_BUILD_DIR), and the program staged as it is
#      installed: kestrova.exe beside its DLLs, Qt's plug-ins and the toolkit's
#      Chinese texts;
#   3. under Wine 8 in a prefix made for the run, on a virtual display, inside
#      a network namespace that holds only loopback: the core test programs
#      and the widget tests that create no web view, through CTest (its
#      emulator is scripts/wine_run.sh);
#   4. the program end to end (tests/e2e/windows_flow.sh) inside network
#      namespaces (scripts/netns.sh) against robot-sim running natively.
# Screenshots of the home screen, the log viewer and the dialogs in both
# languages are kept in $KESTROVA_WINDOWS_SCREENSHOTS when that is set.
# Needs root (the namespaces).
#
#   scripts/test_windows_program.sh [ctest arguments...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KESTROVA_WINDOWS_TEST_BUILD_DIR:-$root/build-windows-test}
native=${KESTROVA_BUILD_DIR:-$root/build}

if [[ $(id -u) -ne 0 ]]; then
  echo "test_windows_program: needs root (network namespaces for Wine)" >&2
  exit 1
fi
started=$SECONDS
step_started=$SECONDS
step() { # <what was done>
  echo "test_windows_program: $1 ($((SECONDS - step_started)) s)"
  step_started=$SECONDS
}
fail() {
  echo "test_windows_program: FAILED: $*" >&2
  exit 1
}

if [[ ${KESTROVA_WINE_NAMESPACE:-} != 1 ]]; then
  "$root/scripts/setup.sh" >/dev/null

  # --- 1. Qt for Windows and the libraries (from the Debian archive) -------
  prefix=$("$root/scripts/windows_deps.sh" --print-prefix) || fail "building Qt for Windows (scripts/windows_deps.sh)"
  step "Qt for Windows, Paho MQTT and libzip in $prefix"

  # --- the native robot-sim ------------------------------------------------
  sim=$native/tools/robot-sim/robot-sim
  if [[ ! -x $sim ]]; then
    if [[ ! -f $native/build.ninja ]]; then
      cmake -S "$root" -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    fi
    cmake --build "$native" --target robot-sim >/dev/null || fail "building the native robot-sim"
  fi
  step "native robot-sim: $sim"

  # The rest in a network namespace of its own that holds only loopback.
  exec unshare --net -- env KESTROVA_WINE_NAMESPACE=1 KESTROVA_WINDOWS_DEPS="$prefix" \
    KESTROVA_NATIVE_ROBOT_SIM="$sim" "$0" "$@"
fi
ip link set lo up
prefix=$KESTROVA_WINDOWS_DEPS
sim=$KESTROVA_NATIVE_ROBOT_SIM

# --- 2. the Windows test build -------------------------------------------------
if [[ ! -f $build/build.ninja ]]; then
  "$prefix/bin/qt-cmake" -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQT_CHAINLOAD_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DCMAKE_FIND_ROOT_PATH="$prefix" \
    -DKESTROVA_WEBVIEW=OFF -DKESTROVA_EXTRAS=OFF -DKESTROVA_LLD=OFF \
    -DKESTROVA_NATIVE_ROBOT_SIM="$sim" \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$root/scripts/wine_run.sh" >"$build.configure.log" 2>&1 \
    || { cat "$build.configure.log" >&2; fail "configuring the Windows test build"; }
  rm -f "$build.configure.log"
fi
cmake --build "$build" --parallel "$(nproc)" >"$build.build.log" 2>&1 || {
  grep -E -B2 -A12 "FAILED|error:" "$build.build.log" | head -n 120 >&2
  fail "building the Windows test build"
}
rm -f "$build.build.log"
step "the Windows test build built with MinGW-w64 ($build)"

# The program as installed: its folder holds the DLLs it links (Qt's and
# the MinGW-w64 runtime's), Qt's plug-ins and the toolkit's Chinese texts,
# found through qt.conf.
stage=$build/stage
rm -rf "$stage"
mkdir -p "$stage/plugins" "$stage/translations"
cp "$build/src/app/kestrova.exe" "$stage/"
for dll in Qt6Core Qt6Gui Qt6Widgets Qt6Network Qt6Concurrent; do
  cp "$prefix/bin/$dll.dll" "$stage/"
done
mingw_runtime=(/usr/lib/gcc/x86_64-w64-mingw32/12-posix/libstdc++-6.dll
  /usr/lib/gcc/x86_64-w64-mingw32/12-posix/libgcc_s_seh-1.dll /usr/x86_64-w64-mingw32/lib/libwinpthread-1.dll)
cp "${mingw_runtime[@]}" "$stage/"
cp -r "$prefix/plugins/platforms" "$prefix/plugins/styles" "$prefix/plugins/imageformats" "$stage/plugins/"
cp /usr/share/qt6/translations/qtbase_zh_CN.qm "$stage/translations/"
printf '[Paths]\nPrefix = .\nPlugins = plugins\nTranslations = translations\n' >"$stage/qt.conf"
step "the program staged as installed ($(du -sm "$stage" | cut -f1) MB)"

# --- the Wine prefix -------------------------------------------------------------
scratch=$(mktemp -d /tmp/kestrova-wine-program-XXXXXX)
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
# A file of this machine as Wine names it.
windows_path() { printf 'Z:%s' "${1//\//\\}"; }
export WINEPREFIX=$scratch/prefix HOME=$scratch/home WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# The test programs find Qt's DLLs and the MinGW-w64 runtime on the path,
# Qt's plug-ins through QT_PLUGIN_PATH (the staged program has its own).
export WINEPATH="$(windows_path "$prefix/bin");$(windows_path /usr/lib/gcc/x86_64-w64-mingw32/12-posix);$(windows_path /usr/x86_64-w64-mingw32/lib)"
export QT_PLUGIN_PATH=$(windows_path "$prefix/plugins")
unset WAYLAND_DISPLAY XDG_CONFIG_HOME XDG_DATA_HOME XDG_RUNTIME_DIR
mkdir -p "$HOME"
cleanup() {
  "$wineserver" -k 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
# Wine takes this machine's font folders from fontconfig and loads every
# font in them. A colour emoji font that is bitmaps only (Noto Color Emoji,
# CBDT) is nothing a Windows has, and Wine measures it wrongly: at its
# 128-pixel bitmaps, with advances of millions of pixels, so that a line
# with a level mark is 128 pixels tall and Qt's layout of it can crash. Wine
# gets the folders without such fonts: a mark then falls back as on a Windows
# without an emoji font.
colour_font_folders=$(fc-list --format '%{color}|%{file}\n' | sed -n 's/^True|//p' | xargs -r -d '\n' -n 1 dirname | sort -u)
{
  echo '<?xml version="1.0"?>'
  echo '<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">'
  echo '<fontconfig>'
  fc-list --format '%{file}\n' | xargs -r -d '\n' -n 1 dirname | sort -u | grep -v -x -F "${colour_font_folders:-/}" \
    | sed 's|.*|  <dir>&</dir>|'
  echo "  <cachedir>$scratch/fontconfig-cache</cachedir>"
  echo '</fontconfig>'
} >"$scratch/fonts.conf"
export FONTCONFIG_FILE=$scratch/fonts.conf
"$wine" wineboot --init >"$scratch/prefix.log" 2>&1 || { cat "$scratch/prefix.log" >&2; fail "making the Wine prefix"; }
"$wine" reg add 'HKCU\Software\Wine' /v Version /t REG_SZ /d win10 /f >/dev/null
"$wineserver" -w
step "Wine prefix made ($("$wine" --version))"

# --- 3. the test programs under Wine -----------------------------------------------
# Not under Wine (docs/windows.md says why for each): the tests that start
# robot-sim themselves (Wine starts a Linux program but cannot follow it);
# those whose robots share a port on several loopback addresses (Wine binds
# a UDP socket to the port on every address of its interface).
not_under_wine='^(tst_device_manager|tst_robot_network_sweep|tst_discovery_namespaces|tst_discovery_subnet(16|25)'
not_under_wine+='|tst_robot_filter|tst_robot_networks_routed|tst_robot_sim_demo'
not_under_wine+='|tst_robot_probe|tst_robot_table_model|tst_home_screen)$'
# One test at a time: they share the Wine desktop, where a window of one
# would take the keyboard from another's.
(cd "$build" && xvfb-run -a -s "-screen 0 1280x800x24" \
  ctest --output-on-failure --timeout 300 --parallel 1 -E "$not_under_wine" "$@") || fail "the test programs under Wine"
"$wineserver" -w
step "the test programs passed under Wine"

# --- 4. the program end to end -----------------------------------------------------
"$root/scripts/netns.sh" --router --networks 1 --robots-per-network 2 --link-robots 1 -- \
  xvfb-run -a -s "-screen 0 1400x900x24" \
  "$root/tests/e2e/windows_flow.sh" "$stage/kestrova.exe" "$sim" || fail "the program end to end under Wine"
step "the program end to end under Wine"

echo "test_windows_program: done in $((SECONDS - started)) s"
