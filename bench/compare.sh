#!/usr/bin/env bash
# Whole-process comparisons against peer tools. Usage: bench/compare.sh NAME [args]; each NAME is a
# script bench/compare-NAME.sh that prints one line per comparison.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
name="${1:-}"
if [ -z "$name" ] || [ ! -x "$here/compare-$name.sh" ]; then
  echo "usage: bench/compare.sh NAME, with NAME one of:" >&2
  ls "$here" | sed -n 's/^compare-\(.*\)\.sh$/  \1/p' >&2
  exit 2
fi
shift
exec "$here/compare-$name.sh" "$@"
