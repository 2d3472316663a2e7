#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test and run. Safe to run again.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang clang-format pkg-config ccache
  libclang-rt-dev  # the sanitizer runtime of whichever clang the release makes the default
  qt6-base-dev qt6-base-dev-tools qt6-image-formats-plugins libgl1-mesa-dev
  libsdl2-mixer-dev libfluidsynth-dev timgm6mb-soundfont
  libespeak-ng-dev espeak-ng-data libmecab-dev mecab mecab-utils mecab-ipadic-utf8
  lame  # only tools/sounds/make_sounds.py, for the MP3 samples
  fonts-ipafont-gothic fonts-ipafont-mincho fonts-noto-cjk qt6-translations-l10n
  libbenchmark-dev
  libzip-dev libcsv-dev  # the GTFS feed reader: zip archives and CSV
  xvfb xauth x11-utils xdotool imagemagick libx11-dev libfontconfig-dev
  libxtst6  # scripts/soak.py's clicks and keys
  twm  # the end-to-end test also runs under a real window manager
  dpkg-dev file
  python3 python3-fonttools tzdata
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "setup.sh: run as root or install sudo; missing packages: ${missing[*]}" >&2
    exit 1
  fi
  sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update
"${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
