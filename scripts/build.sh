#!/usr/bin/env bash
# Configures and builds into build/ (or $ZOLTO_BUILD_DIR). Pass --sanitize for an address- and
# undefined-behaviour-sanitized build in build-asan/, or --tsan for a ThreadSanitizer build of the
# voice, timeline and scene tests in build-tsan/. ZOLTO_JOBS bounds the parallel jobs.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZOLTO_BUILD_DIR:-$root/build}"
sanitize=OFF
tsan=OFF
targets=()
case "${1:-}" in
  --sanitize)
    sanitize=ON
    build="${ZOLTO_BUILD_DIR:-$root/build-asan}"
    ;;
  --tsan)
    tsan=ON
    build="${ZOLTO_BUILD_DIR:-$root/build-tsan}"
    targets=(--target test_voice test_timeline test_scene test_parrot)
    ;;
esac
cmake -S "$root" -B "$build" -G Ninja -DZOLTO_SANITIZE=$sanitize -DZOLTO_TSAN=$tsan >/dev/null
cmake --build "$build" --parallel "${ZOLTO_JOBS:-$(nproc)}" "${targets[@]}"
