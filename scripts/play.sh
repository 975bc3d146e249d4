#!/usr/bin/env bash
# Sets up, builds and plays the show in a window. Extra arguments go to moonlark.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
exec build/moonlark "$@"
