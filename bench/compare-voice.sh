#!/usr/bin/env bash
# The voice processor against soundstretch on the same 45 s of speech (espeak-ng, 22050 Hz mono).
# Ours: bench_voice, which feeds the file to the voice processor in the recorder's 0.1 s buffers and
# writes every post-processed answer. Theirs: soundstretch with the same pitch and rate change, no
# anti-alias filter and the speech settings. Runs alternate (ours, theirs, ours, theirs...) on one
# pinned core when taskset is there; prints min/median/max of each side and of the per-pair wall-time
# ratio, and both peak memories (maximum resident size, by GNU time, the largest of three runs).
#   bench/compare.sh voice [PAIRS]   (default 15)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/.." && pwd)"
build="${ZOLTO_BUILD_DIR:-$root/build}"
pairs="${1:-15}"
pitch=3.6 # semitones of the parrot's voice
rate=25   # percent
# shellcheck source=pairs.sh
. "$here/pairs.sh"

for tool in espeak-ng sox soundstretch; do
  command -v "$tool" >/dev/null || { echo "compare-voice: $tool is missing (scripts/install-deps.sh)" >&2; exit 1; }
done
[ -x /usr/bin/time ] || { echo "compare-voice: GNU time (/usr/bin/time) is missing" >&2; exit 1; }
if [ ! -d "$build" ]; then cmake -S "$root" -B "$build" -G Ninja >/dev/null; fi
cmake --build "$build" --target bench_voice >/dev/null
ours="${BENCH_VOICE:-$build/bench/bench_voice}"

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

pin=()
if command -v taskset >/dev/null; then pin=(taskset -c "$(($(nproc) - 1))"); fi
ours_cmd=("${pin[@]}" "$ours" "$work/speech.wav" "$work/ours.wav")
theirs_cmd=("${pin[@]}" soundstretch "$work/speech.wav" "$work/theirs.wav" "-pitch=$pitch" "-rate=$rate" -naa -speech)

# Warm-up: the files and both programs in the page cache.
for _ in 1 2 3; do "${ours_cmd[@]}" >/dev/null 2>&1; "${theirs_cmd[@]}" >/dev/null 2>&1; done
run_pairs "$pairs" "$work/t-ours" "$work/t-theirs" -- "${ours_cmd[@]}" -- "${theirs_cmd[@]}"
ratios "$work/t-ours" "$work/t-theirs" > "$work/ratio"

m_ours=0; m_theirs=0
for _ in 1 2 3; do
  k="$(peak_kb "${ours_cmd[@]}")"; [ "$k" -gt "$m_ours" ] && m_ours="$k"
  k="$(peak_kb "${theirs_cmd[@]}")"; [ "$k" -gt "$m_theirs" ] && m_theirs="$k"
done

read -r o1 o2 o3 < <(stats "$work/t-ours")
read -r t1 t2 t3 < <(stats "$work/t-theirs")
read -r r1 r2 r3 < <(stats "$work/ratio")
echo "voice, 45 s of speech, $pairs pairs${pin:+ on core $(($(nproc) - 1))} (min/median/max):"
awk -v a="$o1" -v b="$o2" -v c="$o3" 'BEGIN { printf "  ours          %7.1f %7.1f %7.1f ms\n", a * 1000, b * 1000, c * 1000 }'
awk -v a="$t1" -v b="$t2" -v c="$t3" 'BEGIN { printf "  soundstretch  %7.1f %7.1f %7.1f ms\n", a * 1000, b * 1000, c * 1000 }'
awk -v a="$r1" -v b="$r2" -v c="$r3" 'BEGIN { printf "  ratio         %7.2f %7.2f %7.2f\n", a, b, c }'
awk -v r="$r2" -v mo="$m_ours" -v mt="$m_theirs" 'BEGIN {
  printf "voice: wall ratio median %.2f (target <= 1.2) %s; peak memory ours %.1f MB, soundstretch %.1f MB, ratio %.2f\n",
    r, (r <= 1.2 ? "ok" : "MISSED"), mo / 1024, mt / 1024, mo / mt
}'
