#!/usr/bin/env bash
# The show's module plays in libxmp and in libopenmpt (openmpt123), and both
# players give it the same length, at least 136 s.
# Usage: music_players.sh MOONLARK_EXE SOURCE_DIR BINARY_DIR
set -euo pipefail
source_dir=$2
binary_dir=$3
module=$source_dir/data/moonlark.xm
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

libxmp=$("$binary_dir/tools/xmcompose/xmcompose" render "$module" "$work/libxmp.wav" |
  awk '$1 == "reported_duration" { print $2 }')
# openmpt123 prints "Duration...: mm:ss.sss".
openmpt=$(openmpt123 --info "$module" 2>&1 |
  awk -F': ' '/^Duration/ { split($2, t, ":"); printf "%.3f", t[1] * 60 + t[2] }')
echo "libxmp ${libxmp} s, openmpt123 ${openmpt} s"
[[ -n $libxmp && -n $openmpt ]] || { echo "FAIL: a player did not report a duration"; exit 1; }

cp "$module" "$work/m.xm"
openmpt123 --quiet --render --force --no-float --samplerate 44100 "$work/m.xm" >/dev/null 2>&1
[[ -s $work/m.xm.wav ]] || { echo "FAIL: openmpt123 rendered nothing"; exit 1; }
rendered=$(soxi -D "$work/m.xm.wav")
echo "openmpt123 rendered ${rendered} s"

awk -v a="$libxmp" -v b="$openmpt" -v r="$rendered" 'BEGIN {
  d = a - b; if (d < 0) d = -d
  if (d > 0.1) { print "FAIL: the players disagree by " d " s"; exit 1 }
  if (a < 136 || b < 136 || r < 136) { print "FAIL: shorter than 136 s"; exit 1 }
}'
echo "players: ok"
