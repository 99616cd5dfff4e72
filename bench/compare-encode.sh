#!/usr/bin/env bash
# Encoding of a 45 s recording (450 distinct frames) by our path (WAV, AAC in CAF, frame links,
# in-process transcode) against the ffmpeg CLI doing the same work (WAV to AAC, then the same 19
# arguments with -vcodec mpeg4), in two cases: plain frames, and frames with two sprite layers
# composed on them (ours: the app's composition; the CLI: its overlay filter with the same positions
# and opacity). Runs alternate (ours, CLI, ours, CLI...) for PAIRS pairs (default 5); prints
# min/median/max of each side's wall time and peak memory and of the per-pair ratios.
#   bench/compare.sh encode [PAIRS]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${ZOLTO_BUILD_DIR:-$here/../build}"
driver="$build/bench/bench_encode"
pairs="${1:-5}"
if [ ! -x "$driver" ]; then
  echo "compare-encode: $driver is missing; build first (cmake --build $build --target bench_encode)" >&2
  exit 2
fi
command -v ffmpeg >/dev/null || { echo "compare-encode: the ffmpeg CLI is not installed" >&2; exit 2; }
timer=/usr/bin/time
[ -x "$timer" ] || { echo "compare-encode: GNU time (/usr/bin/time) is needed" >&2; exit 2; }
# shellcheck source=pairs.sh
. "$here/pairs.sh"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$driver" prepare "$work" 2>/dev/null

# measure OUT CMD...: appends "wall_seconds peak_kb" of one process to OUT
measure() {
  local out="$1"; shift
  "$timer" -f "%e %M" -o "$work/t" "$@" >/dev/null 2>&1 || { echo "compare-encode: failed: $*" >&2; exit 1; }
  tail -n 1 "$work/t" >> "$out"
}

cli_encode() { # CASE: the CLI's two steps; appends "wall peak" (wall times add up, memory peaks at the larger)
  local case="$1"
  (
    cd "$work/cli"
    rm -f AR_Audio.m4a "AR_Video-$case.mp4"
    : > "$work/cli-run"
    measure "$work/cli-run" ffmpeg -nostdin -loglevel error -y -i AR_Audio.wav -c:a aac AR_Audio.m4a
    if [ "$case" = plain ]; then
      measure "$work/cli-run" ffmpeg -nostdin -loglevel error -i AR_Audio.m4a -f image2 -r 10 -i AR_%04d.jpg \
        -r 10 -acodec copy -b 400000 -s 320x480 -vcodec mpeg4 -y "AR_Video-$case.mp4"
    else
      measure "$work/cli-run" ffmpeg -nostdin -loglevel error -i AR_Audio.m4a -f image2 -r 10 -i AR_%04d.jpg \
        -loop 1 -r 10 -i ../art/sprites/s0.png -loop 1 -r 10 -i ../art/sprites/s1.png \
        -filter_complex "[2:v]format=rgba,colorchannelmixer=aa=0.8[s0];[1:v][s0]overlay=x='20+mod(n,200)':y=300:shortest=1[t];[t][3:v]overlay=x=200:y='40+mod(n,300)':shortest=1[v]" \
        -map "[v]" -map 0:a -r 10 -acodec copy -b 400000 -s 320x480 -vcodec mpeg4 -y "AR_Video-$case.mp4"
    fi
    awk '{ w += $1; if ($2 > m) m = $2 } END { print w, m }' "$work/cli-run" >> "$work/res-cli-$case"
  )
}

frames_of() {
  ffprobe -v error -count_packets -select_streams v:0 -show_entries stream=nb_read_packets -of csv=p=0 "$1"
}

for case in plain overlay; do
  mode=encode; [ "$case" = overlay ] && mode=encode-overlay
  : > "$work/res-ours-$case"; : > "$work/res-cli-$case"
  for _ in $(seq "$pairs"); do
    rm -rf "$work/home-$mode"
    measure "$work/res-ours-$case" "$driver" "$mode" "$work"
    cli_encode "$case"
  done
  awk '{ print $1 }' "$work/res-ours-$case" > "$work/ow"; awk '{ print $2 / 1024 }' "$work/res-ours-$case" > "$work/om"
  awk '{ print $1 }' "$work/res-cli-$case" > "$work/cw"; awk '{ print $2 / 1024 }' "$work/res-cli-$case" > "$work/cm"
  ratios "$work/ow" "$work/cw" > "$work/rw"; ratios "$work/om" "$work/cm" > "$work/rm"
  fo="$(frames_of "$work/home-$mode/Caches/vxarc/AR_Video.mp4")"; fc="$(frames_of "$work/cli/AR_Video-$case.mp4")"
  echo "encode 45 s, $case frames, $pairs pairs (min/median/max); frames ours $fo, CLI $fc:"
  printf "  %-18s %s s\n" "ours wall" "$(stats "$work/ow")" "CLI wall" "$(stats "$work/cw")"
  printf "  %-18s %s\n" "wall ratio" "$(stats "$work/rw")"
  printf "  %-18s %s MB\n" "ours peak memory" "$(stats "$work/om")" "CLI peak memory" "$(stats "$work/cm")"
  printf "  %-18s %s\n" "memory ratio" "$(stats "$work/rm")"
  read -r _ rw _ < <(stats "$work/rw"); read -r _ rm _ < <(stats "$work/rm")
  awk -v c="$case" -v rw="$rw" -v rm="$rm" 'BEGIN {
    tw = (c == "plain") ? 0.8 : 0.6
    printf "encode %s: wall ratio median %.2f (target <= %.1f) %s, peak memory ratio median %.2f (target <= 1.0) %s\n",
      c, rw, tw, (rw <= tw ? "ok" : "MISSED"), rm, (rm <= 1.0 ? "ok" : "MISSED")
  }'
done
