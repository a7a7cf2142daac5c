#!/usr/bin/env bash
# Builds the Debian package, installs it on this machine (root), checks the
# installed program, and removes the package again:
#   - the files land under /usr (program, simulator, desktop entry, icons,
#     licence texts) and the desktop entry validates;
#   - `kestrova --version` and `--help` answer without a display;
#   - the installed program starts under a virtual display and reaches its
#     home screen (seen in its log), inside a network namespace of its own
#     with no interfaces, so that its discovery sends nothing anywhere;
#   - removing the package leaves none of its files.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [[ $(id -u) -ne 0 ]]; then
  echo "check_package: needs root (installs a package)"; exit 1
fi

package=$("$root/scripts/package.sh" | tail -n 1)
echo "check_package: $package"
dpkg-deb --info "$package" | sed -n '/Depends/p'

scratch=$(mktemp -d /tmp/kestrova-package-XXXXXX)
cleanup() {
  dpkg -r kestrova >/dev/null 2>&1 || true
  rm -rf "$scratch"
}
trap cleanup EXIT

export DEBIAN_FRONTEND=noninteractive
apt-get install -y -qq "$package" >/dev/null

fail() { echo "check_package: FAILED: $*" >&2; exit 1; }
for f in /usr/bin/kestrova /usr/bin/kestrova-robot-sim \
         /usr/share/applications/kestrova.desktop \
         /usr/share/icons/hicolor/48x48/apps/kestrova.png \
         /usr/share/icons/hicolor/256x256/apps/kestrova.png \
         /usr/share/kestrova/robot-sim/demo.json; do
  [[ -e $f ]] || fail "$f is missing"
done
ls /usr/share/doc/kestrova/licenses/ | grep -q . || fail "no licence texts"
desktop-file-validate /usr/share/applications/kestrova.desktop || fail "desktop entry"

version=$(env -u DISPLAY /usr/bin/kestrova --version)
echo "check_package: --version: $version"
[[ $version =~ ^Kestrova\ [0-9]+\.[0-9]+\.[0-9]+\ \(build\ [0-9]+\)$ ]] || fail "--version printed '$version'"
env -u DISPLAY /usr/bin/kestrova --help | grep -q -- "--version" || fail "--help"
set +e
QT_QPA_PLATFORM=offscreen /usr/bin/kestrova --no-such-option >/dev/null 2>"$scratch/unknown.txt"
status=$?
set -e
[[ $status -eq 2 ]] && grep -q "no-such-option" "$scratch/unknown.txt" \
  || fail "an unknown option gave exit $status: $(cat "$scratch/unknown.txt")"

# A short start: a private home and a network namespace with nothing but a
# loopback that is down, so discovery finds no interface to probe.
mkdir -p "$scratch/home"
set +e
HOME=$scratch/home XDG_DATA_HOME=$scratch/home/.local/share XDG_CONFIG_HOME=$scratch/home/.config \
QTWEBENGINE_DISABLE_SANDBOX=1 \
  timeout 12 unshare --net xvfb-run -a -s "-screen 0 1280x800x24" /usr/bin/kestrova >"$scratch/out.txt" 2>&1
status=$?
set -e
[[ $status -eq 124 ]] || { cat "$scratch/out.txt"; fail "the program ended by itself (exit $status) instead of running"; }
log=$(ls "$scratch"/home/.local/share/Kestrova/Kestrova/logs/*.log 2>/dev/null | head -n 1)
[[ -n $log ]] || { cat "$scratch/out.txt"; fail "no daily log file was written"; }
grep -q "进入主页面" "$log" || { cat "$scratch/out.txt"; fail "the home screen was not reached"; }
echo "check_package: started and reached the home screen; log $(basename "$log")"

dpkg -r kestrova >/dev/null
for f in /usr/bin/kestrova /usr/bin/kestrova-robot-sim /usr/share/applications/kestrova.desktop \
         /usr/share/icons/hicolor/256x256/apps/kestrova.png; do
  [[ ! -e $f ]] || fail "$f is still there after removal"
done
echo "check_package: 1 passed, 0 failed"
