#!/usr/bin/env bash
# Draws docs/moonlark-sonogram.png from a libxmp rendering of the music; with
# a folder, also one picture per section there (warp.png, lens.png, ...),
# for looking at a section's balance close up.
# Usage: scripts/music_sonogram.sh [XMCOMPOSE] [SECTION_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
xmcompose=${1:-$root/build/tools/xmcompose/xmcompose}
sections=${2:-}
wav=$(mktemp --suffix=.wav)
trap 'rm -f "$wav"' EXIT
"$xmcompose" render "$root/data/moonlark.xm" "$wav" >/dev/null
ffmpeg -hide_banner -loglevel error -y -i "$wav" \
  -lavfi "showspectrumpic=s=1400x480:mode=combined:fscale=log:legend=1:color=intensity" \
  "$root/docs/moonlark-sonogram.png"
[[ -n $sections ]] || exit 0
mkdir -p "$sections"
names=(title curve warp glass lens ring capsules swirl ripples end)
bounds=(0 888 1776 2656 3584 4352 5273 6193 7762 9077 9447)
for i in "${!names[@]}"; do
  read -r start length < <(awk -v a="${bounds[i]}" -v b="${bounds[i + 1]}" \
    'BEGIN { k = 17045 / 1193182; printf "%.3f %.3f\n", a * k, (b - a) * k }')
  ffmpeg -hide_banner -loglevel error -y -ss "$start" -t "$length" -i "$wav" \
    -lavfi "showspectrumpic=s=800x400:mode=combined:fscale=log:legend=1:color=intensity" \
    "$sections/${names[i]}.png"
done
