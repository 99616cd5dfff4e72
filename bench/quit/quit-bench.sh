#!/usr/bin/env bash
# How long the real app takes to end once told to quit, in each state a person can leave it in.
# Each run starts build/zolto on its own Xvfb display with a fresh ZOLTO_HOME, brings it into the
# state by clicking through the window (xdotool), tells it to quit (SIGTERM, SIGINT, or the window's
# close request as a window manager sends it) and times until the process has ended (waitpid).
# Prints one line per run, then min/median/max per profile, audio backend, state and way.
#
#   bench/quit/quit-bench.sh [-n RUNS] [-p phone,tablet] [-a file,device] [-w term,int,close] [STATE...]
#
# States: kitchen recording replay share-menu conversion mail-compose upload gallery (default: all).
# The audio backends: "file" (a spoken sentence in, the speaker to a file, paced like a device) and
# "device" (Qt Multimedia on a PulseAudio server; scripts/start-pulseaudio.sh starts one). The upload
# goes to a fake video service that stops reading after its first 64 KiB, the gallery plays a clip
# from a fake promotion server (bench/quit/quit_servers.cpp). After each run the script also looks
# for what an interrupted encoding or mail left behind ("left" column: "-" when nothing was left that
# looks finished without being so).
#
# ZOLTO_APP names another copy of the app to measure instead of the build's. ZOLTO_APP_BEFORE names
# an earlier copy (the binary with its encoding module beside it and a "bundle" folder or link):
# each run is then a pair, that app and then this one, and the summary gives both.
# QUIT_BENCH_SHOTS=DIR keeps a screenshot of each run whose state was not reached.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${ZOLTO_BUILD_DIR:-$root/build}"

runs=5
profiles=phone,tablet
audios=file,device
ways=term,close
while getopts "n:p:a:w:" opt; do
  case "$opt" in
    n) runs="$OPTARG" ;;
    p) profiles="$OPTARG" ;;
    a) audios="$OPTARG" ;;
    w) ways="$OPTARG" ;;
    *) sed -n '2,23p' "$0"; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
states=("$@")
[ ${#states[@]} -gt 0 ] || states=(kitchen recording replay share-menu conversion mail-compose upload gallery)

for tool in xdotool Xvfb ffmpeg ffprobe espeak-ng sox; do
  command -v "$tool" >/dev/null || { echo "quit-bench: $tool is missing (scripts/install-deps.sh)" >&2; exit 1; }
done
if [ -n "${ZOLTO_APP:-}" ]; then
  cmake --build "$build" --target quit_servers >/dev/null
  app="$ZOLTO_APP"
else
  cmake --build "$build" --target zolto zolto_videocodec quit_servers >/dev/null
  app="$build/zolto"
fi
python=/usr/bin/python3
[ -x "$python" ] || python="$(command -v python3)"

work="$(mktemp -d)"
pids=()
cleanup() {
  [ -n "${pid:-}" ] && kill -KILL "$pid" 2>/dev/null || true # an app left by an interrupted run
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  [ -n "${servers_in:-}" ] && exec {servers_in}>&- || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A display of our own.
display=""
for n in $(seq 60 99); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "quit-bench: no free X display" >&2; exit 1; }
Xvfb "$display" -screen 0 1600x1200x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY="$display"
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done

# What the parrot hears: a sentence, then silence (the file input gives silence after its end).
espeak-ng -w "$work/said.wav" "Hello Zolto, how are you today? Say something back to me." 2>/dev/null
sox "$work/said.wav" -r 22050 -c 1 -b 16 "$work/speech.wav"
# The gallery's clip: a moving test picture with a tone.
ffmpeg -v error -y -f lavfi -i testsrc=size=160x120:rate=15 -f lavfi -i sine=frequency=440:sample_rate=22050 -t 10 \
  -c:v mpeg4 -q:v 6 -c:a aac -b:a 32k -movflags +faststart "$work/clip.mp4"

# The fake servers; their settings reach every run through the environment.
coproc SERVERS { "$build/bench/quit_servers" "$work/clip.mp4" 2>"$work/servers.log"; }
servers_in=${SERVERS[1]}
pids+=("$SERVERS_PID")
settings=()
while IFS= read -r -t 20 line <&"${SERVERS[0]}"; do
  settings+=("$line")
  [[ "$line" == ZOLTO_SETTING_YOUTUBEDEVELOPERKEY=* ]] && break
done
[ ${#settings[@]} -ge 10 ] || { echo "quit-bench: the servers did not start" >&2; exit 1; }

if [[ ",$audios," == *",device,"* ]]; then
  "$root/scripts/start-pulseaudio.sh" || { echo "quit-bench: no sound server for the device backend" >&2; exit 1; }
fi

# --- one app -------------------------------------------------------------------------------------
pid=""
wid=""
home=""
profile=""

# Window coordinates in points (the window is shown at the profile's size, which fits the display).
declare -A at
at[phone.rec]="30 30";          at[tablet.rec]="60 60"
at[phone.play]="160 103";       at[tablet.play]="384 315"
at[phone.mail]="160 287";       at[tablet.mail]="384 569"
at[phone.youtube]="160 415";    at[tablet.youtube]="384 737"
at[phone.gallery]="87 30";      at[tablet.gallery]="169 58"
at[phone.row0]="215 100";       at[tablet.row0]="500 200"
at[phone.user]="160 135";       at[tablet.user]="384 380"
at[phone.password]="160 195";   at[tablet.password]="384 445"
at[phone.upload]="160 428";     at[tablet.upload]="384 751"

launch() { # profile audio
  profile="$1"
  home="$(mktemp -d "$work/home.XXXX")"
  # An earlier launch left a day-old grid, so this one asks the server (and gets the gallery).
  mkdir -p "$home/Documents"
  printf '{}' >"$home/Documents/Grid2.json"
  touch -d 2001-01-02 "$home/Documents/Grid2.json"
  local audio
  case "$2" in
    file) audio="file:in=$work/speech.wav,out=$home/speaker.wav,pace=realtime" ;;
    device) audio="device" ;;
  esac
  # HOME stays: the sound server's client finds the server and its cookie through it.
  env "${settings[@]}" ZOLTO_HOME="$home" ZOLTO_LOG=1 ZOLTO_DEVICE="$profile" ZOLTO_AUDIO="$audio" \
    "$app" >"$home/app.log" 2>&1 &
  pid=$!
  wid=""
  for _ in $(seq 200); do
    wid="$(xdotool search --onlyvisible --pid "$pid" --name '^Zolto$' 2>/dev/null | head -1 || true)"
    [ -n "$wid" ] && break
    sleep 0.05
  done
  [ -n "$wid" ] || { echo "quit-bench: no window" >&2; return 1; }
  sleep 1.5 # the scene settles and listens
}

tap() { # name
  local xy
  read -r -a xy <<<"${at[$profile.$1]}"
  xdotool mousemove --window "$wid" "${xy[0]}" "${xy[1]}" mousedown 1 sleep 0.08 mouseup 1
}

wait_for_file() { # path seconds
  local i
  for i in $(seq $(( $2 * 100 ))); do [ -e "$1" ] && return 0; sleep 0.01; done
  return 1
}

log_count() { # what
  grep -c "^$1\$" "$work/servers.log" || true
}

wait_for_log() { # what count-before seconds
  local i
  for i in $(seq $(( $3 * 20 ))); do [ "$(log_count "$1")" -gt "$2" ] && return 0; sleep 0.05; done
  return 1
}

video="" # the encoder's video, once finished
record_and_open_menu() { # seconds of recording
  tap rec
  sleep "$1"
  tap rec
  sleep 2.5
}

# Brings the app into a state; says when it could not.
enter() { # state
  video="$home/Caches/vxarc/AR_Video.mp4"
  case "$1" in
    kitchen) sleep 1 ;;
    recording) tap rec; sleep 2 ;;
    replay) record_and_open_menu 3; tap play; sleep 1 ;;
    share-menu) record_and_open_menu 3 ;;
    conversion)
      # Quit once the transcoder writes (the frames are composed): the longest step of an encoding.
      # A long recording, so that the step lasts long enough to be caught on the phone too.
      record_and_open_menu 20
      tap mail
      wait_for_file "$video.partial" 30 || return 1
      ;;
    mail-compose) record_and_open_menu 3; tap mail; wait_for_file "$video" 60 || return 1; sleep 2 ;;
    upload)
      record_and_open_menu 3
      tap youtube
      wait_for_file "$video" 60 || return 1
      sleep 2
      upload_form || return 1
      ;;
    gallery)
      local clips
      clips=$(log_count "clip sent")
      sleep 1
      tap gallery
      sleep 2
      tap row0
      wait_for_log "clip sent" "$clips" 10 || return 1
      sleep 2 # the ten-second clip plays
      ;;
  esac
}

# The YouTube form: user name, password, upload; the fake stalls the upload after 64 KiB.
upload_form() {
  local stalls
  stalls=$(log_count "upload stalled")
  tap user; xdotool type --delay 5 "parrot@example.org"
  tap password; xdotool type --delay 5 "secret"
  tap upload
  wait_for_log "upload stalled" "$stalls" 20 || return 1
  sleep 0.5
}

# Sends the quit; sets ms, the milliseconds until the process ended, and its exit status. Runs in
# this shell, the app's parent, so that wait sees the very moment it ends.
ms=""
status=""
quit() { # way
  local t0 t1
  status=0
  case "$1" in
    term) t0=$(date +%s%N); kill -TERM "$pid" ;;
    int) t0=$(date +%s%N); kill -INT "$pid" ;;
    close) t0=$("$python" "$here/wm-close.py" "$wid") ;;
  esac
  wait "$pid" || status=$?
  t1=$(date +%s%N)
  ms=$(( (t1 - t0) / 1000000 ))
}

# What an interrupted encoding or mail left: a video that does not read back whole, or a mail file.
leftovers() {
  local left=() f
  while IFS= read -r -d '' f; do
    if ! ffprobe -v error -show_entries format=duration -of csv=p=0 "$f" >/dev/null 2>&1; then left+=("broken:${f#$home/}"); fi
  done < <(find "$home" \( -name '*.mp4' -o -name '*.avi' \) -print0 2>/dev/null)
  while IFS= read -r -d '' f; do left+=("mail:${f#$home/}"); done < <(find "$home" -name '*.eml' -print0 2>/dev/null)
  while IFS= read -r -d '' f; do left+=("part:${f#$home/}"); done < <(find "$home" -name '*.part' -print0 2>/dev/null)
  if [ ${#left[@]} -eq 0 ]; then echo "-"; else (IFS=,; echo "${left[*]}"); fi
}

# --- the runs ------------------------------------------------------------------------------------
# With ZOLTO_APP_BEFORE, every run is a pair: that app, then the one measured, back to back.
variants=(app)
declare -A app_of=([app]="$app")
if [ -n "${ZOLTO_APP_BEFORE:-}" ]; then
  variants=(before after)
  app_of=([before]="$ZOLTO_APP_BEFORE" [after]="$app")
fi
results="$work/results"
: >"$results"
row() { printf '%-7s %-7s %-13s %-6s %-6s %7s %6s  %s\n' "$@"; }
row profile audio state way app ms status left
IFS=, read -r -a profile_list <<<"$profiles"
IFS=, read -r -a audio_list <<<"$audios"
IFS=, read -r -a way_list <<<"$ways"
for p in "${profile_list[@]}"; do
  for a in "${audio_list[@]}"; do
    for s in "${states[@]}"; do
      for w in "${way_list[@]}"; do
        for _ in $(seq "$runs"); do
          for v in "${variants[@]}"; do
            app="${app_of[$v]}"
            if ! launch "$p" "$a"; then kill -KILL "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; continue; fi
            # An alert in the way (no microphone, a failed share) means the state was not reached.
            if ! enter "$s" || grep -q '^alert:' "$home/app.log"; then
              if [ -n "${QUIT_BENCH_SHOTS:-}" ]; then
                mkdir -p "$QUIT_BENCH_SHOTS"
                ffmpeg -v error -y -f x11grab -i "$display" -frames:v 1 "$QUIT_BENCH_SHOTS/$p-$a-$s-$w-$v-$(date +%s).png" || true
              fi
              row "$p" "$a" "$s" "$w" "$v" "-" "-" "state not reached $(grep -m1 '^alert:' "$home/app.log" || true)"
              kill -KILL "$pid" 2>/dev/null || true
              wait "$pid" 2>/dev/null || true
              continue
            fi
            quit "$w"
            echo release >&"$servers_in" # a stalled upload of the app that went ends on the server too
            left="$(leftovers)"
            row "$p" "$a" "$s" "$w" "$v" "$ms" "$status" "$left"
            echo "$p $a $s $w $v $ms" >>"$results"
            rm -rf "$home"
          done
        done
      done
    done
  done
done

echo
echo "min/median/max ms"
sort -k1,5 -k6n "$results" | awk '
  { key = $1 " " $2 " " $3 " " $4 " " $5; v[key, ++n[key]] = $6; if (!(key in seen)) { seen[key] = 1; order[++k] = key } }
  END { for (i = 1; i <= k; i++) { key = order[i]; c = n[key];
          med = (c % 2) ? v[key, (c + 1) / 2] : (v[key, c / 2] + v[key, c / 2 + 1]) / 2;
          printf "%-46s %6d %8.0f %6d  (%d runs)\n", key, v[key, 1], med, v[key, c], c } }'
