#!/usr/bin/env bash
# Configures and builds into build/ (or $ZOLTO_BUILD_DIR). Pass --sanitize for an address- and
# undefined-behaviour-sanitized build in build-asan/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZOLTO_BUILD_DIR:-$root/build}"
sanitize=OFF
if [ "${1:-}" = "--sanitize" ]; then
  sanitize=ON
  build="${ZOLTO_BUILD_DIR:-$root/build-asan}"
fi
cmake -S "$root" -B "$build" -G Ninja -DZOLTO_SANITIZE=$sanitize >/dev/null
cmake --build "$build" --parallel "${ZOLTO_JOBS:-$(nproc)}"
