#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test and run. Safe to run again.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang clang-format pkg-config ccache
  libclang-rt-dev  # the sanitizer runtime of whichever clang the release makes the default
  qt6-base-dev qt6-base-dev-tools qt6-image-formats-plugins libgl1-mesa-dev
  libsdl2-mixer-dev libfluidsynth-dev timgm6mb-soundfont
  libespeak-ng-dev espeak-ng-data libmecab-dev mecab mecab-utils mecab-ipadic-utf8
  open-jtalk open-jtalk-mecab-naist-jdic  # the second speech engine and its dictionary
  hts-voice-nitech-jp-atr503-m001  # its voice, from Debian's contrib area (see below)
  lame  # only tools/sounds/make_sounds.py, for the MP3 samples
  fonts-ipafont-gothic fonts-ipafont-mincho fonts-noto-cjk qt6-translations-l10n
  xfonts-shinonome zlib1g-dev  # the stop name's 16-dot bitmap faces, read from their files
  pcf2bdf  # the tests read those faces back through a converter of their own
  tesseract-ocr tesseract-ocr-jpn-vert  # scripts/bench.sh reads stop names off the panel
  libbenchmark-dev
  libzip-dev  # the GTFS feed reader: zip archives
  ffmpeg  # perumo-ride -o encodes its frames and sound track with the ffmpeg program
  time  # scripts/bench.sh reads the importer's peak memory through /usr/bin/time
  xvfb xauth x11-utils xdotool imagemagick libx11-dev libfontconfig-dev
  libxtst6  # scripts/soak.py's clicks and keys
  twm openbox  # the end-to-end test also runs under real window managers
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

# The Japanese HTS voice is the one package we take from Debian's contrib area. That area is
# added in a sources file of our own, and pinned so that nothing else comes from it.
contrib_voice=hts-voice-nitech-jp-atr503-m001
if [[ " ${missing[*]} " == *" $contrib_voice "* ]]; then
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
  sources=/etc/apt/sources.list.d/perumo-contrib.sources
  pin=/etc/apt/preferences.d/perumo-contrib.pref
  echo "setup.sh: adding Debian's contrib area for $contrib_voice only ($sources, $pin)"
  printf '%s\n' 'Types: deb' 'URIs: http://deb.debian.org/debian' "Suites: $codename" \
    'Components: contrib' 'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg' |
    "${sudo[@]}" tee "$sources" >/dev/null
  printf '%s\n' "Package: $contrib_voice" 'Pin: release o=Debian,c=contrib' 'Pin-Priority: 500' \
    '' 'Package: *' 'Pin: release o=Debian,c=contrib' 'Pin-Priority: -1' |
    "${sudo[@]}" tee "$pin" >/dev/null
fi
"${sudo[@]}" apt-get update
"${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
