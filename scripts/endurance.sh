#!/usr/bin/env bash
# The full endurance run: 10 minutes of whole live shows (--loop) under a
# virtual display with the dummy audio driver; memory must stay flat. Builds
# first (scripts/setup.sh). The CI runs a 2-minute version of the same check.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
MOONLARK_ENDURANCE_SECONDS=${MOONLARK_ENDURANCE_SECONDS:-600} MOONLARK_ENDURANCE_START=${MOONLARK_ENDURANCE_START:-title_cards} \
  exec bash tests/scripts/live_endurance.sh build/moonlark . build
