# Helpers for the comparison scripts (sourced): paired timing and min/median/max.
#
# run_pairs N OUT_A OUT_B -- CMD_A... -- CMD_B...
#   runs A then B, N times (A B A B ...), appending each wall time in seconds to OUT_A and OUT_B.
# stats FILE: "min median max" of the numbers in FILE.
# ratios FILE_A FILE_B: the per-line ratio A/B, one per line.

wall_of() { # CMD...: runs it quietly and prints its wall time in seconds
  local start end
  start=$EPOCHREALTIME
  "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; return 1; }
  end=$EPOCHREALTIME
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.6f\n", e - s }'
}

run_pairs() {
  local n="$1" out_a="$2" out_b="$3"; shift 3
  local a=() b=() side=a
  [ "$1" = "--" ] && shift
  for arg in "$@"; do
    if [ "$arg" = "--" ] && [ "$side" = a ]; then side=b; continue; fi
    if [ "$side" = a ]; then a+=("$arg"); else b+=("$arg"); fi
  done
  for _ in $(seq "$n"); do
    wall_of "${a[@]}" >> "$out_a"
    wall_of "${b[@]}" >> "$out_b"
  done
}

stats() {
  sort -g "$1" | awk '{ v[NR] = $1 } END { printf "%g %g %g\n", v[1], v[int((NR + 1) / 2)], v[NR] }'
}

ratios() {
  paste "$1" "$2" | awk '{ printf "%.6f\n", $1 / $2 }'
}

peak_kb() { # CMD...: the maximum resident size of one run, in KB (GNU time)
  local f
  f="$(mktemp)"
  /usr/bin/time -f %M -o "$f" "$@" >/dev/null 2>&1
  tail -n 1 "$f"
  rm -f "$f"
}
