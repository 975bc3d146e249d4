#!/usr/bin/env bash
# Measures the show's music against its targets (balance, shape, lead pitch,
# timing, DC offset, ending); see scripts/music_measure.py.
# Usage: scripts/music_measure.sh [XMCOMPOSE] [MODULE]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/lib/packages.sh"
install_missing python3-numpy ffmpeg
xmcompose=${1:-$root/build/tools/xmcompose/xmcompose}
module=${2:-$root/data/moonlark.xm}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 "$root/scripts/music_measure.py" "$xmcompose" "$module" "$root/music/moonlark.score" "$work"
