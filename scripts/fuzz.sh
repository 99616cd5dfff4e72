#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and the address and undefined-behaviour sanitizers (only
# those targets and what they link, in build-fuzz/), then runs each over its seed corpus in
# tests/fuzz/corpus/ for SECONDS (default 60). Inputs that find new paths are kept in
# build-fuzz/corpus/; a crash stops that target, leaves its input in build-fuzz/crashes/ and makes
# the script fail. One line per target reports its executions. With ZOLTO_FUZZ_RUNS=N each target
# instead runs N inputs from a fixed seed, so that a run is repeatable (CI uses that).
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
failed=0
for seeds in "$root"/tests/fuzz/corpus/*/; do
  name="$(basename "$seeds")"
  work="$build/corpus/$name"
  mkdir -p "$work"
  log="$build/fuzz-$name.log"
  if "$build/tests/fuzz/fuzz_$name" "${limit[@]}" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$build/crashes/$name-" "$work" "$seeds" >"$log" 2>&1; then
    result="ok"
  else
    result="FAILED (see $log and $build/crashes/)"
    failed=1
    grep -E "ERROR|SUMMARY|runtime error" "$log" | head -5 || true
  fi
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
  echo "fuzz $name: ${runs:-?} executions in ${span}, corpus $(ls "$work" | wc -l) inputs: $result"
done
exit "$failed"
