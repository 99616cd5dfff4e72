#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest. --sanitize builds and tests
# with the address and undefined-behaviour sanitizers instead. ZOLTO_JOBS bounds the parallel jobs.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$@"
build="${ZOLTO_BUILD_DIR:-$root/build}"
if [ "${1:-}" = "--sanitize" ]; then
  build="${ZOLTO_BUILD_DIR:-$root/build-asan}"
  # Undefined behaviour only prints by default; here it fails the test that ran into it.
  export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
fi

# The device audio tests need a sound server: start a private PulseAudio with a null sink when none runs.
"$root/scripts/start-pulseaudio.sh" || echo "test.sh: no sound server; device audio tests will be skipped"

export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build" --output-on-failure --parallel "${ZOLTO_JOBS:-$(nproc)}" --timeout 300
