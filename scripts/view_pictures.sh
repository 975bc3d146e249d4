#!/usr/bin/env bash
# Draws one "how it's made" view of every scene for docs/views.md and the
# README: docs/views/SCENE-VIEW.png (320x240, by `moonlark frames --view`)
# and docs/views/strip.png, the ten side by side in two rows.
# usage: scripts/view_pictures.sh [MOONLARK_EXE]
set -euo pipefail
cd "$(dirname "$0")/.."
exe=${1:-build/moonlark}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p docs/views
inputs=() names=()
while read -r frame scene view; do
  "$exe" frames "$work/$scene-$view" --view "$view" --size 320x240 --from "$frame" --to "$frame" > /dev/null
  cp "$work/$scene-$view/$(printf %06d "$frame").png" "docs/views/$scene-$view.png"
  inputs+=(-i "docs/views/$scene-$view.png")
  names+=("$scene-$view")
done <<'LIST'
140 title_cards palette
1200 blob_curve_scene points
2200 warp_scene grid
3100 refraction_scene smoothed
3990 lens_scene offsets
4860 morphing_ring_scene order
5760 twin_capsule_scene normals
6450 swirl_scene rings
8150 ripple_scene heights
8150 ripple_scene plates
LIST
# Two rows of five, each picture at 240x180.
scale="" stack=""
for i in "${!names[@]}"; do
  scale+="[$i:v]scale=240:180:flags=area[p$i];"
  stack+="[p$i]"
done
layout="0_0|w0_0|w0+w1_0|w0+w1+w2_0|w0+w1+w2+w3_0|0_h0|w0_h0|w0+w1_h0|w0+w1+w2_h0|w0+w1+w2+w3_h0"
ffmpeg -nostdin -loglevel error -y "${inputs[@]}" \
  -filter_complex "${scale}${stack}xstack=inputs=10:layout=$layout" -frames:v 1 docs/views/strip.png
echo "wrote docs/views/"
