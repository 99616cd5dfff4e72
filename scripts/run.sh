#!/usr/bin/env bash
# Installs what is missing, builds, and starts the app. Arguments go to the app (e.g. --device phone).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
exec "${ZOLTO_BUILD_DIR:-$root/build}/zolto" "$@"
