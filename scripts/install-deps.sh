#!/usr/bin/env bash
# Installs every Debian package Korvel needs to build, run, test and benchmark, and nothing twice.
set -euo pipefail

PACKAGES=(
  cmake ninja-build ccache pkg-config g++ clang libclang-rt-dev clang-format shellcheck
  qt6-base-dev qt6-svg-dev qt6-image-formats-plugins libgl-dev
  libavformat-dev libavcodec-dev libavutil-dev libswresample-dev
  libpulse-dev libjack-jackd2-dev portaudio19-dev libfluidsynth-dev timgm6mb-soundfont
  libfftw3-dev libasound2-dev libasound2-plugins librtmidi-dev
  libtag1-dev libsndfile1-dev libebur128-dev libqm-dsp-dev librubberband-dev libsqlite3-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth x11-utils xdotool imagemagick strace
  pulseaudio pulseaudio-utils alsa-utils sox ffmpeg fluidsynth dbus-daemon
  pipewire pipewire-pulse wireplumber jackd2
  adwaita-icon-theme hicolor-icon-theme shared-mime-info fonts-dejavu-core fonts-dejavu-extra
)

missing=()
for pkg in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$pkg")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
