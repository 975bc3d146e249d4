#!/usr/bin/env bash
# The browser build: unit tests on Node.js and the page in headless Chromium.
# With --build-only it builds them (ctest's build_web, once, for this check
# and release_web.sh); without, it tests them as built.
# usage: web.sh [--build-only] MOONLARK_EXE SOURCE_DIR BINARY_DIR
set -euo pipefail
mode=--built
[[ ${1:-} == --build-only ]] && { mode=--build-only; shift; }
exec bash "$2/scripts/web_test.sh" "$mode" "$1" "$3/web-test"
