#!/usr/bin/env bash
# Qt for Windows and the libraries the program links, cross-built with
# MinGW-w64 from Debian's own source packages (the versions the Linux build
# uses), for the Windows build of the program under Wine
# (scripts/build_windows.sh, scripts/test_windows.sh):
#   - qtbase 6.4.2 (Core, Gui, Widgets, Network, Concurrent, Test, OpenGL,
#     the windows platform plug-in and its styles), with Debian's host Qt
#     tools (moc, rcc, uic) from this machine;
#   - Paho MQTT C 1.3.12 and C++ 1.2.0, static, without SSL;
#   - libzip 1.7.3, static, on Debian's MinGW-w64 zlib (libz-mingw-w64-dev).
# Everything lands in one prefix in a cache folder outside the clone, named
# by a key made of this script, the toolchain file, the pinned source
# versions and the compilers' versions: a later run on this machine (CI's
# next fresh clone) finds it and builds nothing. A changed input makes a new
# key; older keys are removed once the new prefix is complete.
#
#   scripts/windows_deps.sh [--jobs N] [--print-prefix] [--check]
#
# --print-prefix prints the prefix (building it first when missing);
# --check exits 0 when it is there, 1 when it would be built. The cache
# root is $KESTROVA_WINDOWS_DEPS_CACHE, by default /var/cache/kestrova/
# windows-deps. Needs the Debian archive's source packages (apt-get source,
# through an apt state of its own: the system's lists stay untouched).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cache_root=${KESTROVA_WINDOWS_DEPS_CACHE:-/var/cache/kestrova/windows-deps}
jobs=$(nproc)
print_prefix=0
check_only=0
while (($#)); do
  case $1 in
    --jobs) jobs=$2; shift 2 ;;
    --print-prefix) print_prefix=1; shift ;;
    --check) check_only=1; shift ;;
    *) echo "windows_deps: unknown argument '$1'" >&2; exit 2 ;;
  esac
done

# The source packages, pinned to the versions of the Linux build's packages
# (qt6-base-dev, libpaho-mqtt-dev, libpaho-mqttpp-dev, libzip-dev).
sources=(qt6-base=6.4.2+dfsg-10 paho.mqtt.c=1.3.12-1 paho.mqtt.cpp=1.2.0-2 libzip=1.7.3-1)
toolchain=$root/cmake/mingw-w64.cmake
cc=x86_64-w64-mingw32-gcc-posix
cxx=x86_64-w64-mingw32-g++-posix

key_inputs() {
  cat "$root/scripts/windows_deps.sh" "$toolchain"
  printf '%s\n' "${sources[@]}"
  "$cxx" --version | head -n 1
  # The host tools the cross build runs, and the zlib it links.
  dpkg-query -W -f='${Package} ${Version}\n' qt6-base-dev qt6-base-dev-tools libz-mingw-w64-dev mingw-w64-x86-64-dev
}
key=$(key_inputs | sha256sum | cut -c1-16)
prefix=$cache_root/$key/prefix
stamp=$cache_root/$key/complete

if [[ -f $stamp ]]; then
  ((print_prefix)) && echo "$prefix"
  exit 0
fi
if ((check_only)); then
  exit 1
fi

"$root/scripts/setup.sh" >/dev/null
mkdir -p "$cache_root"
# One build at a time; a run that waited here finds the other's prefix.
exec 9>"$cache_root/.lock"
flock 9
if [[ -f $stamp ]]; then
  ((print_prefix)) && echo "$prefix"
  exit 0
fi

started=$SECONDS
step_started=$SECONDS
step() { # <what was done>
  echo "windows_deps: $1 ($((SECONDS - step_started)) s)" >&2
  step_started=$SECONDS
}
work=$(mktemp -d "$cache_root/.build-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
  echo "windows_deps: FAILED: $*" >&2
  exit 1
}
# Runs a build step with its output in a log that is shown when it fails.
logged() { # <name> <command...>
  "${@:2}" >"$work/$1.log" 2>&1 || { tail -n 60 "$work/$1.log" >&2; fail "$1"; }
}

# --- the sources, from the Debian archive this machine's apt uses ----------
# A deb-src entry for the same archive and suite as the machine's own
# sources, in an apt state of its own.
archive=$(sed -n -E 's/^URIs: *(http[^ ]*debian)\/?$/\1/p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -n 1)
[[ -n $archive ]] || archive=$(sed -n -E 's/^deb +(http[^ ]*debian)\/? +bookworm .*/\1/p' /etc/apt/sources.list 2>/dev/null | head -n 1)
[[ -n $archive ]] || fail "no Debian archive found in /etc/apt/sources.list.d/debian.sources or /etc/apt/sources.list"
apt_state=$work/apt
mkdir -p "$apt_state/parts" "$apt_state/lists/partial" "$apt_state/cache/archives/partial"
cat >"$apt_state/parts/sources.sources" <<EOF
Types: deb-src
URIs: $archive
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
apt_options=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$apt_state/parts"
  -o Dir::State::Lists="$apt_state/lists" -o Dir::Cache="$apt_state/cache" -o APT::Sandbox::User=root)
logged apt-update apt-get "${apt_options[@]}" update
mkdir -p "$work/src"
(cd "$work/src" && logged apt-source apt-get "${apt_options[@]}" source "${sources[@]}")
step "sources of ${sources[*]} fetched and unpacked"

src() { # <source directory's name, up to the version>
  local dirs=("$work/src/$1"-*/)
  [[ -d ${dirs[0]} ]] || fail "no source folder $1-* after apt-get source"
  echo "${dirs[0]%/}"
}

cross=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release
  -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix")
rm -rf "$cache_root/$key"
mkdir -p "$prefix"

# --- qtbase -----------------------------------------------------------------
# Bundled third-party libraries (Debian has no MinGW builds of them); no SQL,
# D-Bus or OpenSSL (Schannel serves TLS on Windows). Debian's source lacks
# the wintab header, so no tablet events; OpenGL stays on (dynamic), since
# 6.4.2's windows platform plug-in does not compile without it.
logged qt-configure cmake -S "$(src qt6-base)" -B "$work/qtbase" "${cross[@]}" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
  -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_freetype=OFF \
  -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF \
  -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DFEATURE_openssl=OFF -DFEATURE_tabletevent=OFF \
  -DINPUT_opengl=dynamic
step "qtbase configured"
logged qt-build cmake --build "$work/qtbase" --parallel "$jobs"
step "qtbase built"
logged qt-install cmake --install "$work/qtbase"
step "qtbase installed"

# --- Paho MQTT C and C++ ----------------------------------------------------
logged paho-c-configure cmake -S "$(src paho.mqtt.c)" -B "$work/paho-c" "${cross[@]}" \
  -DPAHO_BUILD_STATIC=TRUE -DPAHO_BUILD_SHARED=FALSE -DPAHO_WITH_SSL=FALSE \
  -DPAHO_ENABLE_TESTING=FALSE -DPAHO_ENABLE_CPACK=FALSE -DPAHO_BUILD_SAMPLES=FALSE
logged paho-c-build cmake --build "$work/paho-c" --parallel "$jobs"
logged paho-c-install cmake --install "$work/paho-c"
paho_c=$(find "$prefix/lib" -maxdepth 1 -name 'libpaho-mqtt3a*.a' | head -n 1)
[[ -n $paho_c ]] || fail "Paho MQTT C installed no libpaho-mqtt3a static library"
# Its FindPahoMqttC looks for an import library by name: pointed at the
# static one.
logged paho-cpp-configure cmake -S "$(src paho.mqtt.cpp)" -B "$work/paho-cpp" "${cross[@]}" \
  -DPAHO_BUILD_STATIC=ON -DPAHO_BUILD_SHARED=OFF -DPAHO_WITH_SSL=OFF \
  -DPAHO_BUILD_SAMPLES=OFF -DPAHO_BUILD_TESTS=OFF -DPAHO_BUILD_DOCUMENTATION=OFF \
  -DPAHO_MQTT_C_LIBRARIES="$paho_c" -DPAHO_MQTT_C_INCLUDE_DIRS="$prefix/include"
logged paho-cpp-build cmake --build "$work/paho-cpp" --parallel "$jobs"
logged paho-cpp-install cmake --install "$work/paho-cpp"
step "Paho MQTT C and C++ built and installed"

# --- libzip -----------------------------------------------------------------
logged libzip-configure cmake -S "$(src libzip)" -B "$work/libzip" "${cross[@]}" \
  -DBUILD_SHARED_LIBS=OFF -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF \
  -DENABLE_COMMONCRYPTO=OFF -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF -DENABLE_OPENSSL=OFF \
  -DENABLE_WINDOWS_CRYPTO=ON -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF \
  -DZLIB_LIBRARY=/usr/x86_64-w64-mingw32/lib/libz.a -DZLIB_INCLUDE_DIR=/usr/x86_64-w64-mingw32/include
logged libzip-build cmake --build "$work/libzip" --parallel "$jobs"
logged libzip-install cmake --install "$work/libzip"
step "libzip built and installed"

# What built it, for whoever looks at the cache folder.
key_inputs >"$cache_root/$key/inputs.txt"
touch "$stamp"
# Prefixes of older keys are of no further use.
for old in "$cache_root"/*/; do
  [[ ${old%/} == "$cache_root/$key" ]] || rm -rf "$old"
done
echo "windows_deps: Qt for Windows, Paho MQTT and libzip in $prefix ($((SECONDS - started)) s, $(du -sm "$prefix" | cut -f1) MB)" >&2
((print_prefix)) && echo "$prefix"
exit 0
