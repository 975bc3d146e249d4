#!/usr/bin/env bash
# The browser build: unit tests on Node.js and the page in headless Chromium,
# as the web_page test built them (once, for this test and release_web.sh).
# Called by ctest as: web.sh MOONLARK_EXE SOURCE_DIR BINARY_DIR
set -euo pipefail
exec bash "$2/scripts/web_test.sh" --built "$1" "$3/web-test"
