#!/usr/bin/env bash
# Sets up, builds and runs the tests: every tier, or with --quick the unit
# tier alone (docs/testing.md, "Test tiers and timings").
# usage: bash scripts/test.sh [--quick | --long]
#   --quick  set-up, build and the unit tests (ctest -L unit), nothing else
#   --long   every test, with the long soak: 10 minutes of the live show looping
#            in place of the short 60 s one
set -euo pipefail
cd "$(dirname "$0")/.."
quick=0 long=0
while (($#)); do
  case $1 in
    --quick) quick=1 ;;
    --long) long=1 ;;
    -h|--help) sed -n '2,7p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "test.sh: unknown argument: $1 (see --help)" >&2; exit 2 ;;
  esac
  shift
done
if ((quick && long)); then
  echo "test.sh: --quick runs no soak for --long to lengthen" >&2
  exit 2
fi
# What scripts/endurance.sh runs.
((long)) && export MOONLARK_ENDURANCE_SECONDS=600
# The compiler cache (cmake/moonlark_ccache.cmake) takes paths inside the
# checkout as relative ones, so one clone's compilations serve the next.
export CCACHE_BASEDIR=$PWD
bash scripts/setup.sh
cd build
if ((quick)); then
  ctest --output-on-failure -j"$(nproc)" -L '^unit$'
else
  ctest --output-on-failure -j"$(nproc)"
fi
