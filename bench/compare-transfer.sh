#!/usr/bin/env bash
# The app's transfer against the curl command line on the same nginx over loopback, in the same
# run: a 64 MiB download into a file and a 16 MiB upload (POST, the body read from a file). Runs
# alternate (ours, curl, ours, curl...) for PAIRS pairs (default 5); prints min/median/max of each
# side's wall time and peak memory (GNU time) and of the per-pair ratios ours / curl, and the peak
# memory of our program started without a transfer (the libraries it loads, the same in every run).
#   bench/compare.sh transfer [PAIRS]
# Other work on the machine shows in the wall times: read the ratios of pairs, not single figures.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${ZOLTO_BUILD_DIR:-$here/../build}"
driver="$build/bench/transfer_fetch"
pairs="${1:-5}"
if [ ! -x "$driver" ]; then
  echo "compare-transfer: $driver is missing; build first (cmake --build $build --target transfer_fetch)" >&2
  exit 2
fi
for tool in curl nginx; do
  command -v "$tool" >/dev/null || [ -x "/usr/sbin/$tool" ] || { echo "compare-transfer: $tool is not installed (scripts/install-deps.sh)" >&2; exit 2; }
done
nginx_bin="$(command -v nginx || echo /usr/sbin/nginx)"
timer=/usr/bin/time
[ -x "$timer" ] || { echo "compare-transfer: GNU time (/usr/bin/time) is needed" >&2; exit 2; }
# shellcheck source=pairs.sh
. "$here/pairs.sh"

work="$(mktemp -d)"
nginx_pid=""
cleanup() {
  if [ -n "$nginx_pid" ]; then kill "$nginx_pid" 2>/dev/null || true; wait "$nginx_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
# Nobody's proxy between the two and the server.
unset http_proxy https_proxy all_proxy HTTPS_PROXY ALL_PROXY no_proxy NO_PROXY

mkdir -p "$work/www" "$work/temp"
head -c $((64 * 1024 * 1024)) /dev/urandom > "$work/www/download.bin"
head -c $((16 * 1024 * 1024)) /dev/urandom > "$work/upload.bin"
port="$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
user=""; [ "$(id -u)" -eq 0 ] && user="user root;"
# The upload is read whole by nginx (request buffering) before its answer goes out.
cat > "$work/nginx.conf" <<CONF
$user
worker_processes 1;
pid $work/nginx.pid;
error_log $work/error.log warn;
events { worker_connections 64; }
http {
  access_log off;
  sendfile on;
  client_body_temp_path $work/temp/body;
  proxy_temp_path $work/temp/proxy;
  fastcgi_temp_path $work/temp/fastcgi;
  uwsgi_temp_path $work/temp/uwsgi;
  scgi_temp_path $work/temp/scgi;
  server {
    listen 127.0.0.1:$port;
    root $work/www;
    client_max_body_size 64m;
    location = /upload {
      proxy_request_buffering on;
      proxy_pass http://127.0.0.1:$port/received;
    }
    location = /received { return 204; }
  }
}
CONF
"$nginx_bin" -p "$work/" -c "$work/nginx.conf" -g 'daemon off;' &
nginx_pid=$!
for _ in $(seq 200); do
  curl -s -o /dev/null "http://127.0.0.1:$port/" && break
  sleep 0.05
done

# measure OUT CMD...: appends "wall_seconds peak_kb" of one process to OUT
measure() {
  local out="$1" start end; shift
  start=$EPOCHREALTIME
  "$timer" -f "%M" -o "$work/t" "$@" >/dev/null 2>"$work/err" || { echo "compare-transfer: failed: $* $(cat "$work/err")" >&2; exit 1; }
  end=$EPOCHREALTIME
  echo "$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.6f", e - s }') $(tail -n 1 "$work/t")" >> "$out"
}

url="http://127.0.0.1:$port"
: > "$work/floor"
for _ in $(seq "$pairs"); do measure "$work/floor" "$driver" floor; done
awk '{ print $2 / 1024 }' "$work/floor" > "$work/fm"
echo "ours without a transfer, peak memory (min/median/max): $(stats "$work/fm") MB"
for case in download upload; do
  : > "$work/ours"; : > "$work/curl"
  for _ in $(seq "$pairs"); do
    rm -f "$work/ours.bin" "$work/curl.bin"
    if [ "$case" = download ]; then
      measure "$work/ours" "$driver" get "$url/download.bin" "$work/ours.bin"
      measure "$work/curl" curl -sS --fail -o "$work/curl.bin" "$url/download.bin"
      cmp -s "$work/www/download.bin" "$work/ours.bin" || { echo "compare-transfer: our download differs" >&2; exit 1; }
      cmp -s "$work/www/download.bin" "$work/curl.bin" || { echo "compare-transfer: curl's download differs" >&2; exit 1; }
    else
      measure "$work/ours" "$driver" post "$url/upload" "$work/upload.bin"
      # Streamed from the file as ours is (--data-binary would read it whole first).
      measure "$work/curl" curl -sS --fail -o /dev/null -H "Content-Type: application/octet-stream" -X POST \
        --upload-file "$work/upload.bin" "$url/upload"
    fi
  done
  awk '{ print $1 }' "$work/ours" > "$work/ow"; awk '{ print $2 / 1024 }' "$work/ours" > "$work/om"
  awk '{ print $1 }' "$work/curl" > "$work/cw"; awk '{ print $2 / 1024 }' "$work/curl" > "$work/cm"
  ratios "$work/ow" "$work/cw" > "$work/rw"; ratios "$work/om" "$work/cm" > "$work/rm"
  if [ "$case" = download ]; then what="64 MiB download into a file"; else what="16 MiB upload (POST from a file)"; fi
  echo "$what over loopback, nginx, $pairs pairs (min/median/max):"
  printf "  %-18s %s s\n" "ours wall" "$(stats "$work/ow")" "curl wall" "$(stats "$work/cw")"
  printf "  %-18s %s\n" "wall ratio" "$(stats "$work/rw")"
  printf "  %-18s %s MB\n" "ours peak memory" "$(stats "$work/om")" "curl peak memory" "$(stats "$work/cm")"
  printf "  %-18s %s\n" "memory ratio" "$(stats "$work/rm")"
done
