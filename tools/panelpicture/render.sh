#!/usr/bin/env bash
# Regenerates src/panel/assets/panel.gif, and its undecoded copy panel.pixels, from the
# panelpicture tool of a build tree.
# Usage: tools/panelpicture/render.sh [build-dir]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
QT_QPA_PLATFORM=offscreen "$build/bin/panelpicture" "$tmp/panel.png"
# No dithering: the face is flat colour and text, and the palette must keep the cells' greys.
convert "$tmp/panel.png" +dither -colors 256 "$root/src/panel/assets/panel.gif"
QT_QPA_PLATFORM=offscreen "$build/bin/panelpicture" --pixels "$root/src/panel/assets/panel.gif" \
  "$root/src/panel/assets/panel.pixels"
identify "$root/src/panel/assets/panel.gif"
