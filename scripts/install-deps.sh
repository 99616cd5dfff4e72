#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the benchmarks need.
# Idempotent: does nothing when every package is present; updates the package lists only when one is missing.
set -euo pipefail

packages=(
  g++ cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev libqt6opengl6-dev fonts-dejavu-core
  libsoundtouch-dev
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev libavfilter-dev
  libplist-dev
  qtkeychain-qt6-dev
  googletest libgmock-dev libgtest-dev
  libcpp-httplib-dev libssl-dev zlib1g-dev libcurl4-openssl-dev
  libbenchmark-dev hyperfine time
  espeak-ng sox soundstretch ffmpeg pulseaudio pulseaudio-utils
  python3 openssl curl nginx tinyproxy
  xauth xvfb xdotool
  clang-14 libclang-rt-14-dev llvm-14
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
