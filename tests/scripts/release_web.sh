#!/usr/bin/env bash
# The web zip as a static host gets it: scripts/release.sh makes it of the
# module the build_web test has built (BINARY_DIR/web-test/build, the one
# emscripten build of the test run, which the browser test, web.sh, tests
# too); unpacked into an empty folder and served over HTTP, the page passes
# the browser test (web/test/browser_test.py: the live show, and three frames
# of every scene byte for byte against the native program).
# Usage: release_web.sh MOONLARK_EXE SOURCE_DIR BINARY_DIR
set -euo pipefail
exe=$(realpath "$1")
source_dir=$(realpath "$2")
work=$3/release-web
mkdir -p "$work"
work=$(cd "$work" && pwd)
exec 9>"$work/.lock"
flock 9
source "$source_dir/scripts/lib/packages.sh"
install_missing chromium chromium-driver python3 unzip >/dev/null
t0=$SECONDS
[[ -f $3/web-test/build/cmake/moonlark.wasm ]] ||
  { echo "FAIL: no module in $3/web-test/build/cmake (the build_web test builds it)"; exit 1; }
page_built=$(realpath "$3/web-test/build")
RELEASE_BUILD_DIR=$work/build bash "$source_dir/scripts/release.sh" --only web --web-build "$page_built" --out "$work/dist" \
  > "$work/release.log" 2>&1 ||
  { tail -30 "$work/release.log"; echo "FAIL: release.sh --only web"; exit 1; }
version=$(sed -n 's/^project(moonlark VERSION \([0-9][0-9.]*\) .*/\1/p' "$source_dir/CMakeLists.txt")
zip=$work/dist/moonlark-$version-web.zip
[[ -f $zip ]] || { echo "FAIL: no $zip"; exit 1; }
echo "$(basename "$zip"): $(stat -c %s "$zip") bytes, made in $((SECONDS - t0)) s of the module in $page_built"
rm -rf "$work/site"
mkdir -p "$work/site"
unzip -q "$zip" -d "$work/site"
page=$work/site/moonlark-$version-web
for f in index.html page.js sound.js controls.js views.js show.js moonlark.js moonlark.wasm licences/moonlark.txt licences/libxmp.txt licences/emscripten.txt; do
  [[ -f $page/$f ]] || { echo "FAIL: the zip has no $f"; exit 1; }
done
# Ours in full: the MIT licence and CC BY 4.0, as LICENSE has them.
cmp -s "$page/licences/moonlark.txt" "$source_dir/LICENSE" || { echo "FAIL: licences/moonlark.txt is not LICENSE"; exit 1; }
extra=$(ls -A "$page" | grep -vxE 'index.html|page.js|sound.js|controls.js|views.js|show.js|moonlark.js|moonlark.wasm|licences' || true)
[[ -z $extra ]] || { echo "FAIL: the zip carries more than the page: $extra"; exit 1; }
python3 "$source_dir/web/test/browser_test.py" "$page" "$exe" "$work/browser"
