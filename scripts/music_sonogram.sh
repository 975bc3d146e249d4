#!/usr/bin/env bash
# Draws docs/moonlark-sonogram.png from a libxmp rendering of the music.
# Usage: scripts/music_sonogram.sh [XMCOMPOSE]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
xmcompose=${1:-$root/build/tools/xmcompose/xmcompose}
wav=$(mktemp --suffix=.wav)
trap 'rm -f "$wav"' EXIT
"$xmcompose" render "$root/data/moonlark.xm" "$wav" >/dev/null
ffmpeg -hide_banner -loglevel error -y -i "$wav" \
  -lavfi "showspectrumpic=s=1400x480:mode=combined:fscale=log:legend=1:color=intensity" \
  "$root/docs/moonlark-sonogram.png"
