#!/usr/bin/env bash
# The whole app against minimal_window, a separate program on Qt Widgets alone (bench/minimal_window.cpp),
# both on the offscreen platform with the tablet profile: launch to first painted frame over PAIRS
# alternating pairs, then CPU seconds and resident memory while idle over IDLE_SECONDS (default 30)
# in IDLE_PAIRS pairs (default 3). Prints min/median/max of each side and of the ratios.
#   bench/compare.sh startup [PAIRS]   (default 15)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/.." && pwd)"
build="${ZOLTO_BUILD_DIR:-$root/build}"
if [ ! -d "$build" ]; then cmake -S "$root" -B "$build" -G Ninja >/dev/null; fi
cmake --build "$build" --target bench_startup minimal_window zolto_bundle zolto_resources >/dev/null
"$build/bench/bench_startup" "${1:-15}"
"$build/bench/bench_startup" --idle "${IDLE_SECONDS:-30}" "${IDLE_PAIRS:-3}"
