#!/usr/bin/env bash
# Loudness, peak and gaps of the show's music, rendered as the show plays it.
# Usage: music_loudness.sh MOONLARK_EXE SOURCE_DIR BINARY_DIR
set -euo pipefail
wav=$(mktemp --suffix=.wav)
trap 'rm -f "$wav"' EXIT
bash "$2/scripts/music_loudness.sh" "$3/tools/xmcompose/xmcompose" "$2/data/moonlark.xm" "$wav"
