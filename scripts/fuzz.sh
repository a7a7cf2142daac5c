#!/usr/bin/env bash
# Builds the libFuzzer targets into build-fuzz/ (or $KESTROVA_FUZZ_BUILD_DIR)
# with clang and runs each one for a bounded time on its seed corpus.
#
#   scripts/fuzz.sh [--time SECONDS] [target...]
#
# Default: 10 seconds per target (what CI runs). A longer run by hand, e.g.
# ten minutes per target:   scripts/fuzz.sh --time 600
# New inputs that reach new code go to build-fuzz/corpus/<target>/ (the
# seed corpus in fuzz/<target>/corpus is only read; copy a useful new input
# there by hand). A finding stops the run: the input is saved as
# build-fuzz/artifacts/<target>/crash-*, and the script fails. Reproduce
# it with:   build-fuzz/fuzz/fuzz_<target> <that file>
# Each target's figures (executions, coverage) are printed at the end.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KESTROVA_FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=10
if [[ ${1:-} == --time ]]; then
  seconds=$2
  shift 2
fi

if [[ ! -f $build/build.ninja ]]; then
  CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTROVA_FUZZ=ON
fi
cmake --build "$build" --parallel "$(nproc)" --target fuzzers

targets=("$@")
if ((${#targets[@]} == 0)); then
  # Every target that has a seed corpus and was built.
  for dir in "$root"/fuzz/*/corpus; do
    target=$(basename "$(dirname "$dir")")
    [[ -x $build/fuzz/fuzz_$target ]] && targets+=("$target")
  done
fi

export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
# One target per core at a time: each runs for its full time, the run as a
# whole takes a fraction of one after another.
fuzz_one() {
  local target=$1
  local corpus=$build/corpus/$target artifacts=$build/artifacts/$target
  local log=$build/fuzz-$target.log
  mkdir -p "$corpus" "$artifacts"
  local extra=()
  [[ -f $root/fuzz/$target/dict ]] && extra+=(-dict="$root/fuzz/$target/dict")
  # A target's own libFuzzer flags, one a line, "#" for comments.
  [[ -f $root/fuzz/$target/flags ]] && mapfile -t -O ${#extra[@]} extra < <(grep -v -e '^#' -e '^$' "$root/fuzz/$target/flags")
  echo "== fuzz_$target: $seconds s"
  local result=0
  "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len=4096 -print_final_stats=1 -artifact_prefix="$artifacts/" "${extra[@]}" \
    "$corpus" "$root/fuzz/$target/corpus" >"$log" 2>&1 || result=$?
  echo "$result" >"$log.status"
}
for target in "${targets[@]}"; do
  while (($(jobs -rp | wc -l) >= $(nproc))); do
    wait -n || true
  done
  fuzz_one "$target" &
done
wait

summary=()
status=0
for target in "${targets[@]}"; do
  log=$build/fuzz-$target.log
  if [[ $(cat "$log.status" 2>/dev/null) != 0 ]]; then
    tail -n 60 "$log"
    echo "fuzz_$target: FINDING (see $build/artifacts/$target)"
    status=1
  fi
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  cov=$(grep -o 'cov: [0-9]* ft: [0-9]*' "$log" | tail -n 1)
  summary+=("$(printf '%-18s %10s executions  %s' "$target" "${execs:-?}" "${cov:-}")")
done
printf '%s\n' "${summary[@]}"
exit $status
