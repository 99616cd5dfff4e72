#!/usr/bin/env bash
# Installs what is missing, builds the app and runs the hostile-server benchmark against it.
# Arguments go to run.py (for example: --runs 1 header-flood, --device phone, --results FILE).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
"$root/scripts/install-deps.sh"
build="${ZOLTO_BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --parallel "${ZOLTO_JOBS:-$(nproc)}" --target zolto
export ZOLTO_BUILD_DIR="$build"
exec python3 "$root/bench/hostile/run.py" "$@"
