#!/usr/bin/env bash
# Renders the show offline and keeps one frame of every scene for the README,
# at 4:3 (640x480, nearest neighbour) in docs/scenes/.
# usage: scripts/readme_pictures.sh [MOONLARK_EXE]
set -euo pipefail
cd "$(dirname "$0")/.."
exe=${1:-build/moonlark}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$exe" frames "$work" --from 140 --to 9100 > /dev/null
mkdir -p docs/scenes
while read -r frame name; do
  ffmpeg -nostdin -loglevel error -y -i "$work/$(printf %06d "$frame").png" \
    -vf scale=640:480:flags=neighbor "docs/scenes/$name.png"
done <<'LIST'
140 title_cards
1200 blob_curve_scene
2200 warp_scene
3100 refraction_scene
3990 lens_scene
4860 morphing_ring_scene
5760 twin_capsule_scene
6450 swirl_scene
7225 swirl_scene_negative
8150 ripple_scene
9100 end_card
LIST
echo "wrote docs/scenes/"
