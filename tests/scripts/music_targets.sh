#!/usr/bin/env bash
# The music's balance, shape, lead pitch, fill timing, DC offset and ending
# meet their targets (scripts/music_measure.py says which and by how much).
# Usage: music_targets.sh MOONLARK_EXE SOURCE_DIR BINARY_DIR
set -euo pipefail
bash "$2/scripts/music_measure.sh" "$3/tools/xmcompose/xmcompose" "$2/data/moonlark.xm"
