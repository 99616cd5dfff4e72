#!/usr/bin/env bash
# Colour fidelity of our MP4: 450 distinct source frames (bench_encode prepare) recorded and encoded
# by our path, then decoded by the ffmpeg CLI and compared with the source JPEGs frame by frame:
# mean RGB PSNR (the psnr filter's average over R, G and B), over RUNS runs (default 3), with the
# ffmpeg CLI's own encoding of the same frames (the same 19 arguments) for reference.
#   bench/compare.sh colour [BUILD_DIR]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-${ZOLTO_BUILD_DIR:-$here/../build}}"
driver="$build/bench/bench_encode"
runs="${RUNS:-3}"
[ -x "$driver" ] || { echo "compare-colour: $driver is missing; build the bench_encode target" >&2; exit 2; }
command -v ffmpeg >/dev/null || { echo "compare-colour: the ffmpeg CLI is not installed" >&2; exit 2; }
# shellcheck source=pairs.sh
. "$here/pairs.sh"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$driver" prepare "$work" 2>/dev/null

psnr() { # VIDEO: mean RGB PSNR against the source frames
  ffmpeg -nostdin -hide_banner -i "$1" -framerate 10 -i "$work/cli/AR_%04d.jpg" \
    -lavfi "[0:v]settb=1/10,setpts=N,format=rgb24[a];[1:v]settb=1/10,setpts=N,format=rgb24[b];[a][b]psnr=shortest=1" -f null - 2>&1 |
    sed -n 's/.*PSNR r:[^ ]* g:[^ ]* b:[^ ]* average:\([0-9.inf]*\).*/\1/p' | tail -n 1
}

: > "$work/ours"
for _ in $(seq "$runs"); do
  rm -rf "$work/home-encode"
  "$driver" encode "$work" >/dev/null 2>&1
  psnr "$work/home-encode/Caches/vxarc/AR_Video.mp4" >> "$work/ours"
done
(
  cd "$work/cli"
  ffmpeg -nostdin -loglevel error -y -i AR_Audio.wav -c:a aac AR_Audio.m4a
  ffmpeg -nostdin -loglevel error -i AR_Audio.m4a -f image2 -r 10 -i AR_%04d.jpg \
    -r 10 -acodec copy -b 400000 -s 320x480 -vcodec mpeg4 -y AR_Video.mp4
)
cli="$(psnr "$work/cli/AR_Video.mp4")"
read -r p1 p2 p3 < <(stats "$work/ours")
echo "colour, mean RGB PSNR against the 450 source frames, $runs runs (min/median/max): ours $p1 / $p2 / $p3 dB; ffmpeg CLI $cli dB"
awk -v p="$p2" 'BEGIN { printf "colour: PSNR median %.1f dB (target >= 42) %s\n", p, (p >= 42 ? "ok" : "MISSED") }'
