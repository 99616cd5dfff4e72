#!/usr/bin/env bash
# Idle CPU of two builds of the app in alternating runs (A, B, A, B...): the `idle` run of run.py,
# one launch each, for PAIRS pairs (default 5). Prints each pair and min/median/max of both sides
# and of the ratios B / A. Other work on the machine shows in single runs: read the pairs.
#   bench/hostile/idle-pairs.sh BINARY_A BINARY_B [PAIRS] [run.py options, e.g. --display N]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
a="$1" b="$2"; shift 2
pairs=5
if [ $# -gt 0 ] && [[ "$1" =~ ^[0-9]+$ ]]; then pairs="$1"; shift; fi
# shellcheck source=../pairs.sh
. "$here/../pairs.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
idle_of() { # BINARY [run.py options]: the idle CPU of one launch, % of a core
  local binary="$1"; shift
  python3 "$here/run.py" --binary "$binary" --runs 1 "$@" idle 2>&1 | sed -n 's/.*"idle_cpu": \([0-9.]*\).*/\1/p' | head -n 1
}
for i in $(seq "$pairs"); do
  va="$(idle_of "$a" "$@")"; vb="$(idle_of "$b" "$@")"
  [ -n "$va" ] && [ -n "$vb" ] || { echo "idle-pairs: a run failed (pair $i)" >&2; exit 1; }
  echo "$va" >> "$work/a"; echo "$vb" >> "$work/b"
  printf "pair %d: A %.2f %%  B %.2f %%\n" "$i" "$va" "$vb"
done
ratios "$work/b" "$work/a" > "$work/r"
echo "idle CPU, % of a core, $pairs pairs (min/median/max):"
printf "  %-8s %s\n" "A" "$(stats "$work/a")" "B" "$(stats "$work/b")" "B / A" "$(stats "$work/r")"
