#!/usr/bin/env bash
# Builds the four release artefacts of the committed HEAD into dist/:
#   moonlark_VERSION_amd64.deb             the Debian package (dpkg-buildpackage)
#   moonlark-VERSION-windows-x86_64.zip    moonlark.exe (mingw-w64), README.txt, licences
#   moonlark-VERSION-web.zip               the browser page, as scripts/web.sh builds it
#   moonlark-VERSION-src.tar.gz            git archive of HEAD
# and SHA256SUMS for the four. VERSION is the project version in CMakeLists.txt.
#
# usage: bash scripts/release.sh [--out DIR] [--only deb|windows|web|src]... [--web-build DIR]
#   --web-build DIR the web zip takes the module that scripts/web.sh has built
#                   with WEB_BUILD_DIR=DIR (moonlark.js, moonlark.wasm, and
#                   libxmp's licence) as it is, in place of building it from
#                   HEAD: the tests' web zip holds the module their browser
#                   test has tested
# RELEASE_BUILD_DIR sets the work folder (default: build-release); the Windows
# libraries are cached outside the tree (see scripts/lib/windows_deps.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

out=$root/dist
only=()
web_build=
while (($#)); do
  case $1 in
    --out) out=${2:?--out needs a directory}; shift ;;
    --only) only+=("${2:?--only needs deb, windows, web or src}"); shift ;;
    --web-build) web_build=${2:?--web-build needs a directory}; shift ;;
    -h|--help) sed -n '2,17p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "release.sh: unknown argument: $1 (see --help)" >&2; exit 2 ;;
  esac
  shift
done
((${#only[@]})) || only=(deb windows web src)
wanted() { [[ " ${only[*]} " == *" $1 "* ]]; }

source scripts/lib/packages.sh
source scripts/lib/windows_deps.sh
source scripts/lib/jobs.sh
install_missing git g++ dpkg-dev debhelper cmake pkg-config lintian zip \
  libsdl2-dev libxmp-dev libpng-dev libcli11-dev

version=$(sed -n 's/^project(moonlark VERSION \([0-9][0-9.]*\) .*/\1/p' CMakeLists.txt)
[[ -n $version ]] || { echo "release.sh: no project version in CMakeLists.txt" >&2; exit 1; }
deb_version=$(dpkg-parsechangelog -l debian/changelog -S Version)
if [[ $deb_version != "$version" ]]; then
  echo "release.sh: debian/changelog says $deb_version, CMakeLists.txt says $version" >&2
  exit 1
fi
if [[ -n $(git status --porcelain --untracked-files=no) ]]; then
  echo "release.sh: note: uncommitted changes are not in the release (it is built from HEAD)" >&2
fi

jobs=$(build_jobs)
# debhelper gives the package build a HOME of its own; the compiler cache
# (cmake/moonlark_ccache.cmake) is the user's all the same.
if command -v ccache > /dev/null && [[ -z ${CCACHE_DIR:-} ]]; then
  CCACHE_DIR=$(ccache -k cache_dir)
  export CCACHE_DIR
fi
work=${RELEASE_BUILD_DIR:-$root/build-release}
mkdir -p "$work" "$out"
work=$(cd "$work" && pwd)
out=$(cd "$out" && pwd)
name=moonlark-$version
tree=$work/$name
rm -rf "$tree"
mkdir -p "$tree"
git archive HEAD | tar -x -C "$tree"
started=$SECONDS

# --- the source tarball ------------------------------------------------------------------
if wanted src; then
  git archive --format=tar.gz --prefix="$name/" -o "$out/$name-src.tar.gz" HEAD
fi

# --- the Debian package --------------------------------------------------------------------
if wanted deb; then
  rm -f "$work"/moonlark_*
  (cd "$tree" && dpkg-buildpackage -us -uc -b -j"$jobs") >"$work/deb.log" 2>&1 || {
    tail -40 "$work/deb.log" >&2
    echo "release.sh: dpkg-buildpackage failed (see $work/deb.log)" >&2
    exit 1
  }
  deb=$work/moonlark_${version}_amd64.deb
  [[ -f $deb ]] || { echo "release.sh: dpkg-buildpackage made no $deb" >&2; exit 1; }
  # Errors fail the release; warnings, if any, are listed in lintian.txt and printed.
  lintian --fail-on error "$deb" > "$work/lintian.txt" 2>&1 || {
    cat "$work/lintian.txt" >&2
    echo "release.sh: lintian reports errors" >&2
    exit 1
  }
  grep -E '^[WI]: ' "$work/lintian.txt" >&2 || true
  cp "$deb" "$out/"
  rm -rf "$tree/debian/build" "$tree/debian/moonlark" "$tree/debian/.debhelper"
fi

# --- the Windows zip --------------------------------------------------------------------------
if wanted windows; then
  prefix=$(windows_deps)
  export MOONLARK_WINDOWS_PREFIX=$prefix
  export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig PKG_CONFIG_PATH=
  winbuild=$work/windows
  # A build made against other libraries (another cache key) starts afresh.
  [[ -f $winbuild/.prefix && $(cat "$winbuild/.prefix") == "$prefix" ]] || rm -rf "$winbuild"
  mkdir -p "$winbuild"
  echo "$prefix" > "$winbuild/.prefix"
  # The data files are embedded by a tool that runs here, so it is built here.
  c++ -O2 -std=c++17 "$tree/tools/embed/embed.cpp" -o "$winbuild/host_embed"
  cmake -S "$tree" -B "$winbuild" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$tree/packaging/windows/mingw-w64-x86_64.cmake" \
    -DMOONLARK_HOST_EMBED="$winbuild/host_embed" -DMOONLARK_TESTS=OFF >"$work/windows.log" 2>&1 &&
    cmake --build "$winbuild" -j"$jobs" --target moonlark >>"$work/windows.log" 2>&1 || {
      tail -40 "$work/windows.log" >&2
      echo "release.sh: the Windows build failed (see $work/windows.log)" >&2
      exit 1
    }
  stage=$work/windows-zip/$name-windows-x86_64
  rm -rf "$work/windows-zip"
  mkdir -p "$stage/licences"
  cp "$winbuild/moonlark.exe" "$prefix/bin/libxmp.dll" "$stage/"
  x86_64-w64-mingw32-strip "$stage/moonlark.exe" "$stage/libxmp.dll"
  sed "s/@VERSION@/$version/g" packaging/windows/README.txt | sed 's/$/\r/' > "$stage/README.txt"
  # Ours beside the libraries': the code's MIT and the generated works' CC BY 4.0.
  for f in "$prefix"/licences/*.txt LICENSE; do
    target=$(basename "$f" .txt).txt
    [[ $f == LICENSE ]] && target=moonlark.txt
    sed 's/$/\r/' "$f" > "$stage/licences/$target"
  done
  rm -f "$out/$name-windows-x86_64.zip"
  (cd "$work/windows-zip" && zip -qr9X "$out/$name-windows-x86_64.zip" "$name-windows-x86_64")
fi

# --- the web zip ------------------------------------------------------------------------------
if wanted web; then
  rm -rf "$work/web-zip"
  mkdir -p "$work/web-zip/$name-web"
  if [[ -n $web_build ]]; then
    for f in cmake/moonlark.js cmake/moonlark.wasm; do
      [[ -f $web_build/$f ]] || { echo "release.sh: --web-build $web_build has no $f" >&2; exit 1; }
    done
    cp "$tree/web/index.html" "$tree/web/page.js" "$tree/web/sound.js" "$tree/web/controls.js" "$tree/web/views.js" "$tree/web/show.js" \
      "$web_build/cmake/moonlark.js" "$web_build/cmake/moonlark.wasm" \
      "$work/web-zip/$name-web/"
  else
    web_build=$work/web
    (cd "$tree" && WEB_BUILD_DIR=$web_build bash scripts/web.sh --build-only --out "$work/web-zip/$name-web") \
      >"$work/web.log" 2>&1 || {
      tail -40 "$work/web.log" >&2
      echo "release.sh: the web build failed (see $work/web.log)" >&2
      exit 1
    }
  fi
  # The page carries libxmp (built from its source) and emscripten's runtime
  # (libc, libc++) besides our own code and works.
  licences=$work/web-zip/$name-web/licences
  mkdir -p "$licences"
  cp LICENSE "$licences/moonlark.txt"
  for f in "$web_build/libxmp/COPYING" "$web_build/libxmp/docs/COPYING" "$web_build/libxmp/LICENSE" \
    "$web_build/libxmp/debian/copyright" ""; do
    [[ -n $f ]] || { echo "release.sh: no licence file in libxmp's source" >&2; exit 1; }
    [[ -f $f ]] && { cp "$f" "$licences/libxmp.txt"; break; }
  done
  cp /usr/share/doc/emscripten/copyright "$licences/emscripten.txt"
  rm -f "$out/$name-web.zip"
  (cd "$work/web-zip" && zip -qr9X "$out/$name-web.zip" "$name-web")
fi

# --- checksums ----------------------------------------------------------------------------------
(cd "$out" && rm -f SHA256SUMS &&
  sha256sum -- $(ls moonlark_"$version"_amd64.deb "$name"-windows-x86_64.zip "$name"-web.zip "$name"-src.tar.gz 2>/dev/null) > SHA256SUMS)
echo "release $version in $out ($((SECONDS - started)) s):"
(cd "$out" && ls -l --block-size=K -- $(awk '{print $2}' SHA256SUMS) | awk '{print "  " $5 "  " $9}')
