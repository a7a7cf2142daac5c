#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite under a
# virtual display. Extra arguments go to ctest (e.g. -R logger).
#
#   scripts/test.sh [--sanitize] [ctest arguments...]
#
# KESTROVA_TEST_JOBS: how many tests run at a time (2).
#
# --sanitize builds into build-asan/ (or $KESTROVA_BUILD_DIR) with
# AddressSanitizer and UndefinedBehaviorSanitizer and runs the suite there:
# the first finding (memory error, undefined behaviour, or a leak in our own
# code) fails the test that hit it. Leaks inside system libraries are
# suppressed by tests/sanitizers/lsan.supp, which says why for each entry.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
sanitize=0
if [[ ${1:-} == --sanitize ]]; then
  sanitize=1
  shift
fi

if ((sanitize)); then
  export KESTROVA_BUILD_DIR=${KESTROVA_BUILD_DIR:-$root/build-asan}
  # Only what the suite runs: no benchmarks, no developer tools.
  export KESTROVA_CMAKE_ARGS="-DKESTROVA_SANITIZE=address,undefined -DKESTROVA_EXTRAS=OFF ${KESTROVA_CMAKE_ARGS:-}"
  supp=$root/tests/sanitizers
  # Halt at the first error; Chromium's helper processes are not ours and not
  # instrumented, but they inherit these variables harmlessly. No
  # strict_string_checks: the X keyboard library passes strndup() names
  # without a terminator, which is allowed, and would fail every GUI test.
  # No new_delete_type_mismatch: Chromium's browser side runs in our process
  # (inside libQt6WebEngineCore, not instrumented) and frees some of its own
  # objects through a smaller base type as the page gets input; the check
  # cannot be limited to one library. Our code keeps every other check.
  export ASAN_OPTIONS="halt_on_error=1:abort_on_error=0:detect_leaks=1:detect_stack_use_after_return=0:check_initialization_order=1:new_delete_type_mismatch=0:print_suppressions=0"
  export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
  export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
fi
build=${KESTROVA_BUILD_DIR:-$root/build}

"$root/scripts/setup.sh"
"$root/scripts/build.sh"

# Chromium refuses its sandbox as root; tests only.
export QTWEBENGINE_DISABLE_SANDBOX=1
cd "$build"
# Two tests at a time: most of the suite waits on what it checks (keep-alive,
# the engine's network errors, age-out), so two share this machine's cores
# well. Each test has a display of its own (scripts/own_display.sh); those
# that measure the event loop's waits run alone. The outer display serves
# the few tests started without one.
xvfb-run -a -s "-screen 0 1920x1080x24" \
  ctest --output-on-failure --timeout 600 --parallel "${KESTROVA_TEST_JOBS:-2}" "$@"
