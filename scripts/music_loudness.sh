#!/usr/bin/env bash
# Renders the show's music with libxmp (FastTracker 2 mode, 44100 Hz stereo,
# 16 bits, as the show plays it) and checks its loudness:
#   integrated loudness -16 LUFS (within 1 LU) from the start to the end
#   card's last tick, true peak below -1 dBFS, no clipped sample, no quiet
#   stretch over 0.5 s before the end card.
# Prints the loudness of every section as well.
# Usage: scripts/music_loudness.sh [XMCOMPOSE] [MODULE] [WAV]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
xmcompose=${1:-$root/build/tools/xmcompose/xmcompose}
module=${2:-$root/data/moonlark.xm}
wav=${3:-$(mktemp --suffix=.wav)}

tick=$(awk 'BEGIN { printf "%.9f", 17045 / 1193182 }')
at() { awk -v t="$1" -v k="$tick" 'BEGIN { printf "%.3f", t * k }'; }
end_card=$(at 9077)
show_end=$(at $((9077 + 369)))

report=$("$xmcompose" render "$module" "$wav" "$end_card")
echo "$report"
value() { awk -v k="$1" '$1 == k { print $2 }' <<<"$report"; }

# ebur128 prints its summary last: "I: ... LUFS" and, with peak=true, "Peak: ... dBFS".
loudness() {  # start seconds, length seconds
  ffmpeg -hide_banner -nostats -ss "$1" -t "$2" -i "$wav" -af ebur128=peak=true -f null - 2>&1 |
    awk '/Summary:/ { s = 1 } s && $1 == "I:" { i = $2 } s && $1 == "Peak:" { p = $2 }
         END { print i, p }'
}

read -r show_i show_tp < <(loudness 0 "$show_end")
read -r all_i all_tp < <(loudness 0 1000)
echo "show (0 .. ${show_end} s): integrated ${show_i} LUFS, true peak ${show_tp} dBFS"
echo "whole module:            integrated ${all_i} LUFS, true peak ${all_tp} dBFS"

names=(title curve warp glass lens ring capsules swirl ripples end)
bounds=(0 888 1776 2656 3584 4352 5273 6193 7762 9077 9446)
for i in "${!names[@]}"; do
  start=$(at "${bounds[i]}")
  length=$(awk -v a="$start" -v b="$(at "${bounds[i + 1]}")" 'BEGIN { printf "%.3f", b - a }')
  read -r li _ < <(loudness "$start" "$length")
  printf '  %-9s %8s s  %6s LUFS\n' "${names[i]}" "$start" "$li"
done

fail=0
awk -v i="$show_i" 'BEGIN { exit !(i >= -17 && i <= -15) }' || { echo "FAIL: integrated loudness $show_i LUFS is not -16 +/- 1"; fail=1; }
awk -v p="$all_tp" 'BEGIN { exit !(p < -1) }' || { echo "FAIL: true peak $all_tp dBFS is not below -1"; fail=1; }
[[ $(value clipped_samples) == 0 ]] || { echo "FAIL: clipped samples"; fail=1; }
awk -v q="$(value longest_quiet)" 'BEGIN { exit !(q <= 0.5) }' || { echo "FAIL: quiet stretch of $(value longest_quiet) s"; fail=1; }
[[ $fail == 0 ]] && echo "loudness: ok"
exit $fail
