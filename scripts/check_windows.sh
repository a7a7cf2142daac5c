#!/usr/bin/env bash
# Compile checks of the Windows side that run on Linux, in seconds (the
# compilers side by side):
#   - every Win32 helper (src/platform/win32/*.cpp, plain C++ without Qt) is
#     syntax-checked with the MinGW-w64 cross compiler against its Windows
#     headers, with the definitions the Windows build gives it
#     (KESTROVA_WIN32_DEFINITIONS in src/platform/win32/CMakeLists.txt),
#     warnings as errors;
#   - the Qt-facing Windows adapters (platform_windows.cpp,
#     quit_requests_windows.cpp, socket_options_windows.cpp) are syntax-checked with this machine's
#     compiler against the Qt headers installed here: that checks their use
#     of Qt and of the helpers' interfaces, not anything Windows-specific;
#   - the version resource (src/app/kestrova.rc.in, filled in as CMake does)
#     is compiled with the MinGW-w64 resource compiler, icon included.
# Linking the helpers, running their tests under Wine and the installer:
# scripts/test_windows.sh, the next step of CI (see docs/windows.md).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cxx=x86_64-w64-mingw32-g++-posix
windres=x86_64-w64-mingw32-windres

"$root/scripts/setup.sh" >/dev/null

scratch=$(mktemp -d /tmp/kestrova-check-windows-XXXXXX)
# Compilers still running (an early exit) finish before their folder goes.
trap 'wait; rm -rf "$scratch"' EXIT
failed=0
fail() {
  echo "check_windows: $*" >&2
  failed=1
}

# The compilers run side by side; each one's messages are kept apart and
# shown with its verdict.
jobs_pids=()
jobs_what=()
start() { # <what failed, if it fails> <command...>
  local log=$scratch/job-${#jobs_pids[@]}.log
  "${@:2}" >"$log" 2>&1 &
  jobs_pids+=($!)
  jobs_what+=("$1")
}
finish() {
  local i
  for i in "${!jobs_pids[@]}"; do
    if ! wait "${jobs_pids[$i]}"; then
      cat "$scratch/job-$i.log" >&2
      fail "${jobs_what[$i]}"
    fi
  done
}

# A value set in one of the project's CMake files: set(<name> "<value>" ...)
# or set(<name> <values>) on one line.
cmake_value() {
  sed -n -E "s/^ *set\\($2 \"?([^\")]*)\"?.*\\)\$/\\1/p" "$root/$1" | head -n 1
}

# --- the Win32 helpers, with MinGW-w64 -----------------------------------
helpers_cmake=src/platform/win32/CMakeLists.txt
definitions=$(cmake_value $helpers_cmake KESTROVA_WIN32_DEFINITIONS)
if [[ -z $definitions ]]; then
  echo "check_windows: KESTROVA_WIN32_DEFINITIONS not found in $helpers_cmake" >&2
  exit 1
fi
flags=(-std=c++20 -fsyntax-only -Wall -Wextra -Werror -I"$root/src")
for definition in $definitions; do
  flags+=("-D$definition")
done

helpers=("$root"/src/platform/win32/*.cpp)
for file in "${helpers[@]}"; do
  name=${file#"$root"/src/platform/}
  # A file checked here but not built on Windows would be a false comfort.
  grep -q -w -F "${file##*/}" "$root/$helpers_cmake" \
    || fail "$name is not in $helpers_cmake"
  start "$name does not compile for Windows" "$cxx" "${flags[@]}" "$file"
done
# The helpers' headers are what the Qt side includes: plain C++ only, so
# that the adapters need neither Qt for Windows nor <windows.h>.
if grep -n -E '#include +[<"](Q|windows\.h|winsock2\.h)' "$root"/src/platform/win32/*.h; then
  fail "a Win32 helper header includes Qt or a Windows header"
fi

# --- the templates, filled in as CMake does -------------------------------
version=$(sed -n -E 's/^project\(Kestrova VERSION ([0-9]+\.[0-9]+\.[0-9]+).*/\1/p' "$root/CMakeLists.txt")
build_number=$(cmake_value CMakeLists.txt KESTROVA_BUILD_NUMBER)
company=$(cmake_value CMakeLists.txt KESTROVA_COMPANY)
if [[ -z $version || -z $build_number || -z $company ]]; then
  echo "check_windows: project version, KESTROVA_BUILD_NUMBER or KESTROVA_COMPANY not found in CMakeLists.txt" >&2
  exit 1
fi
IFS=. read -r major minor patch <<<"$version"
configure() { # <template> <output>
  sed -e "s|@PROJECT_SOURCE_DIR@|$root|g" -e "s|@PROJECT_VERSION@|$version|g" \
    -e "s|@PROJECT_VERSION_MAJOR@|$major|g" -e "s|@PROJECT_VERSION_MINOR@|$minor|g" \
    -e "s|@PROJECT_VERSION_PATCH@|$patch|g" -e "s|@KESTROVA_BUILD_NUMBER@|$build_number|g" \
    -e "s|@KESTROVA_COMPANY@|$company|g" "$1" >"$2"
  if grep -n -E '@[A-Za-z_]+@' "$2"; then
    fail "${1#"$root"/} uses a variable this check does not fill in"
  fi
}

# --- the Qt-facing adapters, with this machine's compiler and Qt ----------
mkdir -p "$scratch/include"
configure "$root/src/platform/app_version.h.in" "$scratch/include/app_version.h"
read -r -a qt_flags <<<"$(pkg-config --cflags Qt6Core Qt6Gui)"
adapters=(platform_windows.cpp quit_requests_windows.cpp socket_options_windows.cpp)
for file in "${adapters[@]}"; do
  start "src/platform/$file does not compile against Qt" g++ -std=c++20 -fsyntax-only -fPIC -Wall -Wextra \
    -Werror -I"$root/src" -I"$scratch/include" "${qt_flags[@]}" "$root/src/platform/$file"
done

# --- the version resource, with the MinGW-w64 resource compiler -----------
configure "$root/src/app/kestrova.rc.in" "$scratch/kestrova.rc"
start "src/app/kestrova.rc.in does not compile" \
  "$windres" --input "$scratch/kestrova.rc" --output "$scratch/kestrova.res" --output-format res

finish

if ((failed)); then
  exit 1
fi
echo "check_windows: ${#helpers[@]} Win32 helpers, ${#adapters[@]} adapters and the version resource compile"
