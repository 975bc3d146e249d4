#!/usr/bin/env bash
# Installs what building and running the program needs (only what is missing),
# builds the program alone and plays the show in a window. Extra arguments go
# to moonlark.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --program
exec build/moonlark "$@"
