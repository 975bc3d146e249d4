#!/usr/bin/env bash
# The page in headless Firefox ESR, driven through its Marionette protocol:
# the same checks as in Chromium (tests/scripts/web.sh), on the page that
# build_web built, side by side with Chromium's. Skips (77) without
# firefox-esr. With --build-only it builds the page as web.sh does.
# usage: web_firefox.sh [--build-only] MOONLARK_EXE SOURCE_DIR BINARY_DIR
set -euo pipefail
mode=--built
[[ ${1:-} == --build-only ]] && { mode=--build-only; shift; }
exec bash "$2/scripts/web_test.sh" --browser firefox "$mode" "$1" "$3/web-test"
