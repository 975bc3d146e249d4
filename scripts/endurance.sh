#!/usr/bin/env bash
# The full endurance run: 10 minutes of whole live shows (--loop) under a
# virtual display with the dummy audio driver; memory must stay flat. Builds
# first (scripts/setup.sh). The test run makes a 60 s version of the same
# check; `bash scripts/test.sh --long` makes this one within the whole run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
MOONLARK_ENDURANCE_SECONDS=${MOONLARK_ENDURANCE_SECONDS:-600} MOONLARK_ENDURANCE_START=${MOONLARK_ENDURANCE_START:-title_cards} \
  exec bash tests/scripts/live_endurance.sh build/moonlark . build
