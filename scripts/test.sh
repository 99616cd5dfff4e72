#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest. --sanitize builds and tests
# with the address and undefined-behaviour sanitizers instead; --tsan builds the voice, timeline and
# scene tests with ThreadSanitizer and runs them (a reported race fails the run). ZOLTO_JOBS bounds
# the parallel jobs of the build and of the tests.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$@"
build="${ZOLTO_BUILD_DIR:-$root/build}"
labels=()
timeout=300
case "${1:-}" in
  --sanitize)
    build="${ZOLTO_BUILD_DIR:-$root/build-asan}"
    # Undefined behaviour only prints by default; here it fails the test that ran into it.
    export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
    ;;
  --tsan)
    build="${ZOLTO_BUILD_DIR:-$root/build-tsan}"
    labels=(-L '^(voice|timeline|scene|parrot)$')
    # An instrumented run is several times slower.
    timeout=900
    # Qt and the system libraries are not instrumented: what happens inside them is not ours.
    export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$root/scripts/tsan.supp ${TSAN_OPTIONS:-}"
    ;;
esac

# The device audio tests need a sound server: start a private PulseAudio with a null sink when none runs.
"$root/scripts/start-pulseaudio.sh" || echo "test.sh: no sound server; device audio tests will be skipped"

export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build" --output-on-failure --parallel "${ZOLTO_JOBS:-$(nproc)}" --timeout "$timeout" "${labels[@]}"
