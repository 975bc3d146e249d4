#!/usr/bin/env bash
# Tests the browser build: builds the page and the core's unit tests with
# emscripten (scripts/web.sh), runs the unit tests on Node.js, then the page in
# a headless Chromium against the native program's frames (web/test/browser_test.py).
# --browser firefox runs the page's checks in a headless Firefox ESR instead
# (Marionette; no unit tests), exit code 77 (skipped) without firefox-esr.
#
# usage: bash scripts/web_test.sh [--browser firefox] [--build-only|--built] MOONLARK_EXE [WORK_DIR]
#   MOONLARK_EXE  the native program (its `frames` output is the reference)
#   WORK_DIR      build and scratch directory (default: build-web-test); the
#                 page is built into WORK_DIR/dist
#   --build-only  build the page and the unit tests, test nothing
#   --built       test what an earlier --build-only left in WORK_DIR, as it is
#                 (the test run builds once for this test and the web zip's)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=1 test=1 browser=chromium
if [[ ${1:-} == --browser ]]; then
  browser=${2:-}
  shift 2 || true
fi
case ${1:-} in
  --build-only) test=0; shift ;;
  --built) build=0; shift ;;
esac
if (($# < 1)) || [[ $browser != chromium && $browser != firefox ]]; then
  sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//'
  exit 2
fi
exe=$(realpath "$1")
work=${2:-$root/build-web-test}
mkdir -p "$work"
work=$(cd "$work" && pwd)
[[ -x $exe ]] || { echo "web_test.sh: $exe is not an executable" >&2; exit 2; }

# One build at a time per work directory; the tests of what is built (one
# per browser) run side by side.
exec 9>"$work/.lock"
if ((build)); then flock 9; else flock -s 9; fi

source "$root/scripts/lib/packages.sh"
if [[ $browser == firefox ]]; then
  if ((test)) && ! command -v firefox-esr > /dev/null; then
    echo "web_test.sh: skipped: firefox-esr is not installed (scripts/test.sh installs it)" >&2
    exit 77
  fi
  install_missing python3
else
  install_missing chromium chromium-driver python3
fi

if ((build)); then
  echo "== building the page and the unit tests (emscripten)"
  t0=$SECONDS
  WEB_BUILD_DIR=$work/build bash scripts/web.sh --build-only --tests --out "$work/dist" > "$work/build.log" 2>&1 || {
    tail -50 "$work/build.log" >&2
    echo "web_test.sh: the browser build failed (log: $work/build.log)" >&2
    exit 1
  }
  tail -1 "$work/build.log"
  echo "built in $((SECONDS - t0)) s"
  ((test)) || exit 0
else
  [[ -f $work/dist/moonlark.wasm && -f $work/build/cmake/web_tests.txt ]] || {
    echo "web_test.sh: nothing built in $work yet (web_test.sh --build-only builds it)" >&2
    exit 1
  }
  echo "== the page and the unit tests as built in $work ($(tail -1 "$work/build.log"))"
fi

unit_failed=0
if [[ $browser == chromium ]]; then
echo "== unit tests on Node.js"
# Cases that cannot run under Node.js, with the reason:
#  - Driver.StartupFailuresPrintTheirTextAndExitWithOne,
#    Driver.SceneDataThatCannotServeAsAPictureIsRefused: they capture stderr
#    by duplicating file descriptor 2, which emscripten's file system cannot
#    do for the terminal streams (dup of fd 2 fails).
declare -A filters=(
  [driver_test]='-Driver.StartupFailuresPrintTheirTextAndExitWithOne:Driver.SceneDataThatCannotServeAsAPictureIsRefused'
)
tests_dir=$work/build/cmake
mapfile -t unit_tests < "$tests_dir/web_tests.txt"
((${#unit_tests[@]})) || { echo "web_test.sh: no unit tests were built" >&2; exit 1; }
mkdir -p "$work/unit"
run_unit() {
  local name=$1 filter=$2
  local args=()
  [[ -n $filter ]] && args+=("--gtest_filter=$filter")
  if (cd "$tests_dir" && node --no-experimental-fetch "$name.js" "${args[@]}") > "$work/unit/$name.log" 2>&1; then
    echo "ok   $name ($(grep -E '^\[  PASSED  \]' "$work/unit/$name.log" | sed 's/.*\] //'))"
  else
    echo "FAIL $name"
    tail -40 "$work/unit/$name.log"
    return 1
  fi
}
pids=()
names=()
for name in "${unit_tests[@]}"; do
  run_unit "$name" "${filters[$name]:-}" > "$work/unit/$name.result" &
  pids+=($!)
  names+=("$name")
done
for i in "${!pids[@]}"; do
  wait "${pids[$i]}" || unit_failed=1
  cat "$work/unit/${names[$i]}.result"
done
fi

echo "== the page in headless $browser"
browser_failed=0
scratch=$work/browser
[[ $browser == firefox ]] && scratch=$work/browser-firefox
python3 web/test/browser_test.py --browser "$browser" "$work/dist" "$exe" "$scratch" || browser_failed=1

if ((unit_failed || browser_failed)); then
  echo "web_test.sh: failed" >&2
  exit 1
fi
echo "web_test.sh: all passed"
