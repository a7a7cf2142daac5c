#!/usr/bin/env bash
# The Windows side built, linked and run on Windows' own API under Wine (the
# step of CI after check_windows.sh, a minute or two):
#   1. the Win32 helpers (src/platform/win32, their own CMake list file) and
#      their Qt-free test program (tests/win32, doctest) are built with the
#      MinGW-w64 cross compiler into build-win32/ (or $KESTROVA_WIN32_BUILD_DIR);
#   2. the tests run under Wine 8 (wine64) in a Wine prefix made for the run:
#      no Mono or Gecko installer, no display, Windows 10 as the version;
#   3. CPack generates the Windows installer from cmake/packaging.cmake
#      around the program's stand-in (tests/win32/placeholder_main.cpp: Qt for
#      Windows is not available here) and makensis compiles it twice: as
#      shipped (32-bit x86 stub) and with the 64-bit stub, which Wine's
#      wine64 can run; the latter is installed and uninstalled silently:
#      installed files, the uninstaller's registration, the Start-menu
#      shortcuts, the firewall rule's command lines (netsh is replaced by a
#      recorder: the firewall itself is Windows-only), and nothing left after
#      removal.
# Everything runs in a network namespace of its own with nothing but
# loopback, and Wine's home is a scratch folder: nothing reaches the network
# or the user's own folders. Needs root (the namespace).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KESTROVA_WIN32_BUILD_DIR:-$root/build-win32}

if [[ $(id -u) -ne 0 ]]; then
  echo "test_windows: needs root (a network namespace for Wine)" >&2
  exit 1
fi
if [[ ${KESTROVA_WINE_NAMESPACE:-} != 1 ]]; then
  "$root/scripts/setup.sh" >/dev/null
  # Again, inside a network namespace of its own that holds only loopback.
  exec unshare --net -- env KESTROVA_WINE_NAMESPACE=1 "$0" "$@"
fi
ip link set lo up

started=$SECONDS
step_started=$SECONDS
step() { # <what was done>
  echo "test_windows: $1 ($((SECONDS - step_started)) s)"
  step_started=$SECONDS
}
fail() {
  echo "test_windows: FAILED: $*" >&2
  exit 1
}

# --- 1. build ---------------------------------------------------------------
if [[ ! -f $build/build.ninja ]]; then
  cmake -S "$root/tests/win32" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/tests/win32/mingw-w64.cmake" >"$build.configure.log" 2>&1 \
    || { cat "$build.configure.log" >&2; fail "configuring tests/win32"; }
  rm -f "$build.configure.log"
fi
cmake --build "$build" --parallel 2 >/dev/null || {
  cmake --build "$build" --parallel 1 >&2 || true
  fail "building tests/win32"
}
step "Win32 helpers, their tests and the program's stand-in built with MinGW-w64"

# --- the Wine prefix --------------------------------------------------------
scratch=$(mktemp -d /tmp/kestrova-wine-XXXXXX)
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
export WINEPREFIX=$scratch/prefix HOME=$scratch/home WINEDEBUG=-all
# No Mono or Gecko installer; no menu entries written for the desktop; the
# firewall command goes to the recorder (below).
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d;netsh.exe=n"
unset DISPLAY WAYLAND_DISPLAY XDG_CONFIG_HOME XDG_DATA_HOME XDG_RUNTIME_DIR
mkdir -p "$HOME"
cleanup() {
  "$wineserver" -k 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

# Every Wine program of the prefix has ended (so its files are complete).
settle() { "$wineserver" -w; }
# A file of this machine as Wine names it.
winepath_of() { echo "Z:${1//\//\\}"; }

"$wine" wineboot --init >"$scratch/prefix.log" 2>&1 || { cat "$scratch/prefix.log" >&2; fail "making the Wine prefix"; }
# The program is built for Windows 10 and later (_WIN32_WINNT 0x0A00).
"$wine" reg add 'HKCU\Software\Wine' /v Version /t REG_SZ /d win10 /f >/dev/null
settle
step "Wine prefix made ($("$wine" --version))"

# --- 2. the helpers' tests --------------------------------------------------
"$wine" "$build/kestrova_win32_tests.exe" || fail "the Win32 helpers' tests under Wine"
settle
step "Win32 helpers' tests passed under Wine"

# --- 3. the installer -------------------------------------------------------
cache_value() { sed -n -E "s/^$1:[A-Z]+=(.*)/\\1/p" "$build/CMakeCache.txt"; }
version=$(cache_value CMAKE_PROJECT_VERSION)
build_number=$(cache_value KESTROVA_BUILD_NUMBER)
[[ -n $version && -n $build_number ]] || fail "no project version in $build/CMakeCache.txt"
shipped=kestrova-$version-win64
for_wine=$shipped-wine
rm -f "$build/$shipped.exe" "$build/$for_wine.exe"
(cd "$build" && cpack -G NSIS >"$scratch/cpack.log" 2>&1) || { cat "$scratch/cpack.log" >&2; fail "cpack (as shipped)"; }
file -b "$build/$shipped.exe" | grep -q "PE32 executable.*Intel 80386.*Nullsoft" \
  || fail "$shipped.exe is not a 32-bit NSIS installer: $(file -b "$build/$shipped.exe")"
# The same generated script with the 64-bit stub: wine64 runs no 32-bit program.
(cd "$build" && cpack -G NSIS -D "CPACK_NSIS_EXECUTABLE_PRE_ARGUMENTS=-XTarget\\ amd64-unicode" \
  -D "CPACK_PACKAGE_FILE_NAME=$for_wine" >"$scratch/cpack.log" 2>&1) \
  || { cat "$scratch/cpack.log" >&2; fail "cpack (64-bit stub)"; }
file -b "$build/$for_wine.exe" | grep -q "PE32+ executable.*x86-64" \
  || fail "$for_wine.exe is not a 64-bit installer: $(file -b "$build/$for_wine.exe")"
staged=$build/_CPack_Packages/win64/NSIS/$for_wine
[[ -f $staged/bin/kestrova.exe ]] || fail "the staged tree has no bin/kestrova.exe"
step "installer generated by CPack and compiled by makensis ($shipped.exe as shipped, $for_wine.exe for Wine)"

# netsh.exe of the prefix replaced by the recorder, which writes the
# arguments it is given to this file.
cp "$build/netsh.exe" "$WINEPREFIX/drive_c/windows/system32/netsh.exe"
recorded=$scratch/netsh-commands.txt
KESTROVA_RECORDED_COMMANDS=$(winepath_of "$recorded")
export KESTROVA_RECORDED_COMMANDS

# What the prefix holds: its files below C:\ and the software keys of both
# registry hives.
snapshot() { # <name>
  (cd "$WINEPREFIX/drive_c" && find . | LC_ALL=C sort) >"$scratch/$1.files"
  "$wine" reg export 'HKLM\Software' "$(winepath_of "$scratch/$1.hklm")" /y >/dev/null
  "$wine" reg export 'HKCU\Software' "$(winepath_of "$scratch/$1.hkcu")" /y >/dev/null
}
# The value of a registry value as `reg query` prints it.
registry_value() { # <key> <name>
  "$wine" reg query "$1" /v "$2" 2>/dev/null | sed -n -E "s/^ +$2 +REG_SZ +(.*)\\r?\$/\\1/p" | tr -d '\r'
}

snapshot before
"$wine" "$build/$for_wine.exe" /S || fail "the silent install exited with $?"
settle
snapshot installed

install_dir="Program Files/Kestrova"
start_menu="ProgramData/Microsoft/Windows/Start Menu/Programs/Kestrova"
# Added: the staged tree and the uninstaller in the installation folder,
# the two shortcuts in the Start menu; nothing else.
{
  (cd "$staged" && find . -mindepth 1 | sed "s|^\\.|./$install_dir|")
  echo "./$install_dir"
  echo "./$install_dir/Uninstall.exe"
  echo "./$start_menu"
  echo "./$start_menu/Kestrova.lnk"
  echo "./$start_menu/Uninstall.lnk"
} | LC_ALL=C sort >"$scratch/expected-added"
LC_ALL=C comm -13 "$scratch/before.files" "$scratch/installed.files" >"$scratch/added"
LC_ALL=C comm -23 "$scratch/before.files" "$scratch/installed.files" >"$scratch/removed"
diff -u "$scratch/expected-added" "$scratch/added" >&2 || fail "the install added other files than expected"
[[ ! -s $scratch/removed ]] || fail "the install removed files: $(cat "$scratch/removed")"
cmp -s "$staged/bin/kestrova.exe" "$WINEPREFIX/drive_c/$install_dir/bin/kestrova.exe" \
  || fail "the installed kestrova.exe is not the staged one"
answer=$("$wine" 'C:\Program Files\Kestrova\bin\kestrova.exe' | tr -d '\r') || fail "the installed stand-in did not run"
[[ $answer == *"placeholder"*"ProductVersion $version+$build_number" ]] \
  || fail "the installed stand-in answered '$answer'"

uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Kestrova'
check_registered() { # <name> <expected value>
  local value
  value=$(registry_value "$uninstall_key" "$1")
  [[ $value == "$2" ]] || fail "$uninstall_key $1 is '$value', expected '$2'"
}
check_registered UninstallString '"C:\Program Files\Kestrova\Uninstall.exe"'
check_registered DisplayName Kestrova
check_registered DisplayVersion "$version"
check_registered DisplayIcon 'C:\Program Files\Kestrova\bin\kestrova.exe'
install_location=$("$wine" reg query 'HKLM\Software\Kestrova\Kestrova' /ve 2>/dev/null | tr -d '\r' \
  | sed -n -E 's/^ +\(Default\) +REG_SZ +(.*)$/\1/p')
[[ $install_location == 'C:\Program Files\Kestrova' ]] || fail "install location '$install_location'"

# The firewall rule, as netsh receives it (arguments split as netsh splits
# them): the name and the program path with its spaces each one argument.
rule_added='advfirewall | firewall | add | rule | name=Kestrova robot discovery | dir=in | action=allow | protocol=UDP | remoteport=5688 | program=C:\Program Files\Kestrova\bin\kestrova.exe | enable=yes | profile=any'
rule_deleted='advfirewall | firewall | delete | rule | name=Kestrova robot discovery'
[[ $(cat "$recorded") == "$rule_added" ]] || fail "the install ran netsh with: $(cat "$recorded")"
step "silent install under Wine: files, registration, shortcuts, firewall rule command checked"

# The uninstaller copies itself to %TEMP% and runs from there; settle
# waits for that copy too.
"$wine" 'C:\Program Files\Kestrova\Uninstall.exe' /S || fail "the silent uninstall exited with $?"
settle
snapshot removed
[[ $(cat "$recorded") == "$rule_added"$'\n'"$rule_deleted" ]] \
  || fail "the uninstall ran netsh with: $(tail -n +2 "$recorded")"
# What NSIS leaves by design: the uninstaller's own copy in %TEMP%
# (~nsu*.tmp), which Windows deletes at the next restart.
grep -v -E '^\./users/[^/]+/Temp/~nsu[^/]*\.tmp(/|$)' "$scratch/removed.files" >"$scratch/removed.kept" || true
diff -u "$scratch/before.files" "$scratch/removed.kept" >&2 || fail "files are left after removal"
for hive in hklm hkcu; do
  if ! cmp -s "$scratch/before.$hive" "$scratch/removed.$hive"; then
    diff -u <(iconv -f UTF-16 -t UTF-8 "$scratch/before.$hive") <(iconv -f UTF-16 -t UTF-8 "$scratch/removed.$hive") >&2 || true
    fail "registry keys are left after removal ($hive)"
  fi
done
step "silent uninstall under Wine: firewall rule removal command checked, no file or registry key left"

echo "test_windows: done in $((SECONDS - started)) s"
