#!/usr/bin/env bash
# Encoding of a 45 s recording (450 frames, after composition): our path (WAV, AAC in CAF, frame
# links, in-process transcode) against the ffmpeg CLI doing the same work (WAV to AAC, then the
# same 19 arguments with -vcodec mpeg4). Prints the median wall time and peak memory of each side
# over RUNS runs (default 3), their ratios against the targets, and composition throughput on 1
# and 2 threads. Usage: bench/compare.sh encode [BUILD_DIR]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-${BUILD_DIR:-$here/../build}}"
driver="$build/bench/bench_encode"
runs="${RUNS:-3}"
if [ ! -x "$driver" ]; then
  echo "compare-encode: $driver is missing; build first (cmake --build $build --target bench_encode)" >&2
  exit 2
fi
command -v ffmpeg >/dev/null || { echo "compare-encode: the ffmpeg CLI is not installed" >&2; exit 2; }
timer=/usr/bin/time
[ -x "$timer" ] || { echo "compare-encode: GNU time (/usr/bin/time) is needed" >&2; exit 2; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$driver" prepare "$work" 2>/dev/null

# measure OUT CMD...: appends "wall_seconds peak_kb" of one process to OUT
measure() {
  local out="$1"; shift
  "$timer" -f "%e %M" -o "$work/t" "$@" >/dev/null 2>&1
  cat "$work/t" >> "$out"
}

median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

: > "$work/res-ours"; : > "$work/res-cli"
for _ in $(seq "$runs"); do
  rm -rf "$work/home-encode"
  measure "$work/res-ours" "$driver" encode "$work"
  (
    cd "$work/cli"
    rm -f AR_Audio.m4a AR_Video.mp4
    : > "$work/cli-run"
    measure "$work/cli-run" ffmpeg -nostdin -loglevel error -y -i AR_Audio.wav -c:a aac AR_Audio.m4a
    measure "$work/cli-run" ffmpeg -nostdin -loglevel error -i AR_Audio.m4a -f image2 -r 10 -i AR_%04d.jpg \
      -r 10 -acodec copy -b 400000 -s 320x480 -vcodec mpeg4 -y AR_Video.mp4
    # The two steps run one after the other: wall times add up, memory peaks at the larger.
    awk '{ w += $1; if ($2 > m) m = $2 } END { print w, m }' "$work/cli-run" >> "$work/res-cli"
  )
done

ours_wall=$(awk '{ print $1 }' "$work/res-ours" | median)
ours_mem=$(awk '{ print $2 }' "$work/res-ours" | median)
cli_wall=$(awk '{ print $1 }' "$work/res-cli" | median)
cli_mem=$(awk '{ print $2 }' "$work/res-cli" | median)

frames_ours=$(ffprobe -v error -count_packets -select_streams v:0 -show_entries stream=codec_name,nb_read_packets \
  -of csv=p=0 "$work/home-encode/Caches/vxarc/AR_Video.mp4")
frames_cli=$(ffprobe -v error -count_packets -select_streams v:0 -show_entries stream=codec_name,nb_read_packets \
  -of csv=p=0 "$work/cli/AR_Video.mp4")

awk -v ow="$ours_wall" -v om="$ours_mem" -v cw="$cli_wall" -v cm="$cli_mem" -v fo="$frames_ours" -v fc="$frames_cli" 'BEGIN {
  rw = ow / cw; rm = om / cm
  printf "encode 45 s/450 frames: ours %.2f s %.1f MB [%s], ffmpeg CLI %.2f s %.1f MB [%s]; ratio wall %.2f (target <= 0.8) %s, peak memory %.2f (target <= 1.0) %s\n",
    ow, om / 1024, fo, cw, cm / 1024, fc, rw, (rw <= 0.8 ? "ok" : "MISSED"), rm, (rm <= 1.0 ? "ok" : "MISSED")
}'

"$driver" compose "$work" 2 >/dev/null 2>&1 # warm the file cache first
c1=$("$driver" compose "$work" 1 2>/dev/null | awk '{ print $2 }')
c2=$("$driver" compose "$work" 2 2>/dev/null | awk '{ print $2 }')
echo "compose 450 two-overlay frames 320x480: ${c1} frames/s on 1 thread, ${c2} frames/s on 2 threads"
