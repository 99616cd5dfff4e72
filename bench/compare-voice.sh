#!/usr/bin/env bash
# The voice processor against soundstretch on the same 45 s of speech (espeak-ng, 22050 Hz mono).
# Ours: bench_voice, which feeds the file to the voice processor in the recorder's 0.1 s buffers and
# writes every post-processed answer. Theirs: soundstretch with the same pitch and rate change, no
# anti-alias filter and the speech settings. Prints the wall-time ratio (mean of RUNS runs, by
# hyperfine) and both peak memories (maximum resident size, by GNU time).
#   bench/compare.sh voice [RUNS]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZOLTO_BUILD_DIR:-$root/build}"
runs="${1:-20}"
pitch=3.6 # semitones of the parrot's voice
rate=25   # percent

for tool in espeak-ng sox soundstretch hyperfine; do
  command -v "$tool" >/dev/null || { echo "compare-voice: $tool is missing (scripts/install-deps.sh)" >&2; exit 1; }
done
[ -x /usr/bin/time ] || { echo "compare-voice: GNU time (/usr/bin/time) is missing" >&2; exit 1; }
if [ ! -d "$build" ]; then cmake -S "$root" -B "$build" -G Ninja >/dev/null; fi
cmake --build "$build" --target bench_voice >/dev/null
ours="$build/bench/bench_voice"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cat > "$work/text.txt" <<'TEXT'
Once upon a time there was a small green parrot who lived in a busy kitchen. Every morning the cook
would sing while she made breakfast, and the parrot listened carefully. After a while it could repeat
whole songs, although its voice was much higher and a little faster than hers. The children loved it.
They would run into the kitchen after school and tell the parrot about their day. Sometimes they told
it secrets, and sometimes they told it jokes. The parrot repeated everything, and everybody laughed.
One day the blender broke, and the parrot learned a new sound. Now it makes that noise whenever someone
opens the fridge. Nobody knows why, but everybody agrees that it is the best parrot in town.
TEXT
espeak-ng -v en -s 150 -f "$work/text.txt" -w "$work/raw.wav"
# The text runs longer than 45 s; the file is cut to exactly 45 s.
sox -R -V1 "$work/raw.wav" -r 22050 -c 1 -b 16 "$work/speech.wav" trim 0 45
[ "$(soxi -s "$work/speech.wav")" -eq $((45 * 22050)) ] || { echo "compare-voice: the speech is not 45 s long" >&2; exit 1; }

ours_cmd=("$ours" "$work/speech.wav" "$work/ours.wav")
theirs_cmd=(soundstretch "$work/speech.wav" "$work/theirs.wav" "-pitch=$pitch" "-rate=$rate" -naa -speech)

hyperfine -N --warmup 3 --runs "$runs" --style none --export-csv "$work/times.csv" \
  -n ours "${ours_cmd[*]}" -n soundstretch "${theirs_cmd[*]}" >/dev/null 2>&1
mean() { awk -F, -v name="$1" '$1 == name { print $2 }' "$work/times.csv"; }
t_ours="$(mean ours)"
t_theirs="$(mean soundstretch)"

peak() { # the largest maximum resident size of three runs, in KB
  local max=0 kb
  for _ in 1 2 3; do
    /usr/bin/time -f %M -o "$work/rss" "$@" >/dev/null 2>&1
    kb="$(tail -n 1 "$work/rss")"
    [ "$kb" -gt "$max" ] && max="$kb"
  done
  echo "$max"
}
m_ours="$(peak "${ours_cmd[@]}")"
m_theirs="$(peak "${theirs_cmd[@]}")"

awk -v to="$t_ours" -v tt="$t_theirs" -v mo="$m_ours" -v mt="$m_theirs" 'BEGIN {
  printf "voice: time ours %.1f ms, soundstretch %.1f ms, ratio %.2f (target <= 1.0); ", to * 1000, tt * 1000, to / tt
  printf "peak memory ours %.1f MB, soundstretch %.1f MB, ratio %.2f (target <= 2.0)\n", mo / 1024, mt / 1024, mo / mt
}'
