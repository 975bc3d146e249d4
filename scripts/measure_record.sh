#!/usr/bin/env bash
# Measures how fast `moonlark record` writes the whole show as a 1280x960
# H.264 mp4 (-preset veryfast), as a multiple of real time, and checks what it
# wrote with ffprobe.
#   scripts/measure_record.sh [BUILD_DIR] [RUNS]
# BUILD_DIR defaults to build/, RUNS to 3 (the best run is reported: other
# work on the machine only ever makes a run slower).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-3}
exe="$build/moonlark"
[ -x "$exe" ] || { echo "no $exe; build first (cmake --build $build)" >&2; exit 1; }
command -v ffmpeg >/dev/null && command -v ffprobe >/dev/null || { echo "ffmpeg and ffprobe are needed" >&2; exit 1; }

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
best=
for run in $(seq "$runs"); do
  start=$(date +%s.%N)
  "$exe" record "$out/show.mp4" 2>/dev/null
  end=$(date +%s.%N)
  wall=$(echo "$end - $start" | bc -l)
  echo "run $run: $(printf %.2f "$wall") s"
  if [ -z "$best" ] || [ "$(echo "$wall < $best" | bc -l)" = 1 ]; then best=$wall; fi
done

length=$(ffprobe -v error -select_streams v:0 -show_entries stream=duration -of csv=p=0 "$out/show.mp4")
frames=$(ffprobe -v error -select_streams v:0 -show_entries stream=nb_frames -of csv=p=0 "$out/show.mp4")
size=$(ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=s=x:p=0 "$out/show.mp4")
echo "show: $frames frames, $size, $(printf %.3f "$length") s"
echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "best: $(printf %.2f "$best") s, $(echo "$length / $best" | bc -l | xargs printf %.1f)x real time"
