#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and the address and undefined-behaviour sanitizers (only
# those targets and what they link, in build-fuzz/), then runs each over its seed corpus in
# tests/fuzz/corpus/ for SECONDS (default 60). Inputs that find new paths are kept in
# build-fuzz/corpus/; a crash stops that target, leaves its input in build-fuzz/crashes/ and makes
# the script fail. One line per target reports its executions. With ZOLTO_FUZZ_RUNS=N each target
# instead runs N inputs from a fixed seed, so that a run is repeatable (CI uses that). Each target is
# given inputs up to the largest the app itself accepts for what the target reads (see max_len_for).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
"$root/scripts/install-deps.sh"
build="${ZOLTO_FUZZ_BUILD_DIR:-$root/build-fuzz}"
jobs="${ZOLTO_JOBS:-$(nproc)}"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 -DZOLTO_FUZZ=ON \
  -DZOLTO_BUILD_TESTS=OFF -DZOLTO_BUILD_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=None -DCMAKE_CXX_FLAGS="-O1 -gline-tables-only" >/dev/null
cmake --build "$build" --target fuzz_all --parallel "$jobs"

export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
if command -v llvm-symbolizer-14 >/dev/null; then export ASAN_SYMBOLIZER_PATH="$(command -v llvm-symbolizer-14)"; fi
mkdir -p "$build/crashes"
if [ -n "${ZOLTO_FUZZ_RUNS:-}" ]; then
  limit=(-runs="$ZOLTO_FUZZ_RUNS" -seed=1)
  span="${ZOLTO_FUZZ_RUNS} runs"
else
  limit=(-max_total_time="$seconds")
  span="${seconds}s"
fi
# A size cap as the app's source states it ("NAME = EXPRESSION;" in FILE), in bytes.
cap() {
  local expr
  expr="$(sed -n "s/.*[^A-Za-z_]$2 = \([0-9 *<()]*\);.*/\1/p" "$root/$1" | head -1)"
  if [ -z "$expr" ]; then
    echo "fuzz.sh: no $2 in $1" >&2
    exit 1
  fi
  echo $(($expr))
}
# The longest input of a target: the cap of the file or answer the app reads it from. Settings,
# archives and caches read at start are capped by BoundedFile, grid answers by the grid's byte limit,
# other HTTP answers by the request's; the coordinate tables have a cap of their own. WAV files have
# none (they are streamed); the file cap of the start-up files bounds what the fuzzer tries.
max_len_for() {
  case "$1" in
    coord_table) cap src/animation/SubAnimFrameCoords.h kMaximumFileLength ;;
    grid_answer) cap src/promo/grid/VXAppsGrid.h kDefaultMaximumAnswerBytes ;;
    *) cap src/platform/core/BoundedFile.h kDefaultMaximumSize ;;
  esac
}
failed=0
for seeds in "$root"/tests/fuzz/corpus/*/; do
  name="$(basename "$seeds")"
  work="$build/corpus/$name"
  mkdir -p "$work"
  log="$build/fuzz-$name.log"
  max_len="$(max_len_for "$name")"
  if "$build/tests/fuzz/fuzz_$name" "${limit[@]}" -max_len="$max_len" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$build/crashes/$name-" "$work" "$seeds" >"$log" 2>&1; then
    result="ok"
  else
    result="FAILED (see $log and $build/crashes/)"
    failed=1
    grep -E "ERROR|SUMMARY|runtime error" "$log" | head -5 || true
  fi
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
  echo "fuzz $name: ${runs:-?} executions in ${span} (inputs up to $max_len bytes), corpus $(ls "$work" | wc -l) inputs: $result"
done
exit "$failed"
