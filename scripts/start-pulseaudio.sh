#!/usr/bin/env bash
# Starts a PulseAudio server for the device audio tests: a null sink and a source that records what
# the sink plays, both made the defaults. Does nothing when a server already answers.
set -u
command -v pulseaudio >/dev/null || exit 1
if pactl info >/dev/null 2>&1; then exit 0; fi
cfg="$(mktemp -d)/zolto-pulse.pa"
cat > "$cfg" <<'PA'
load-module module-null-sink sink_name=zolto_null sink_properties=device.description=ZoltoNull
load-module module-remap-source source_name=zolto_loop master=zolto_null.monitor source_properties=device.description=ZoltoLoop
load-module module-native-protocol-unix
set-default-sink zolto_null
set-default-source zolto_loop
PA
pulseaudio -n -F "$cfg" --daemonize=yes --exit-idle-time=-1 --system=false >/dev/null 2>&1 || exit 1
for _ in $(seq 1 50); do
  if pactl info >/dev/null 2>&1; then exit 0; fi
  sleep 0.1
done
exit 1
