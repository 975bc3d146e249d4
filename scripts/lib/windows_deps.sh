# The Windows builds of the libraries moonlark.exe links: zlib, libpng, libxmp
# and SDL2, each cross-compiled with mingw-w64 from Debian's own source
# package. zlib, libpng and SDL2 (zlib and libpng licences) are static
# libraries linked into moonlark.exe; libxmp (LGPL-2.1 or later in Debian 12)
# is libxmp.dll, shipped beside it, so a user can put another build in its
# place. Each licence goes to licences/. They are kept in a cache outside the source
# tree, one folder per set of versions (the four .dsc files, the compiler and
# this file), so a rebuild happens only when one of them changes.
# usage: source scripts/lib/packages.sh scripts/lib/windows_deps.sh
#        prefix=$(windows_deps)   # builds what is missing, prints the prefix
# MOONLARK_CACHE_DIR (default: $XDG_CACHE_HOME/moonlark or ~/.cache/moonlark)
# says where the cache is.

_windows_deps_file=${BASH_SOURCE[0]}

# The cache folder of one build (KIND: windows-deps, windows-ffmpeg) for KEY.
windows_cache_prefix() {  # KIND KEY
  echo "${MOONLARK_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/moonlark}/$1/$2"
}
# True if PREFIX holds a finished build; otherwise says that WHAT is built
# there, empties it and makes PREFIX.work, where the build happens, afresh.
windows_cache_ready() {  # PREFIX WHAT
  [[ -f $1/.complete ]] && return 0
  echo "building $2 from Debian's sources into $1" >&2
  rm -rf "$1" "$1.work"
  mkdir -p "$1" "$1.work"
  return 1
}
source "$(dirname "$_windows_deps_file")/jobs.sh"
# Build jobs: MOONLARK_JOBS, or the cores, at most 8 (scripts/lib/jobs.sh).
windows_jobs() { build_jobs; }

windows_deps_key() {
  local dscs compiler
  dscs=$(for p in zlib libpng1.6 libxmp libsdl2; do echo "$p $(source_versions "$p" | tr '\n' ' ')"; done)
  compiler=$(x86_64-w64-mingw32-gcc-posix -dumpfullversion; dpkg-query -W -f='${Version}' mingw-w64-x86-64-dev)
  printf '%s\n%s\n' "$dscs" "$compiler" | cat - "$_windows_deps_file" "$(dirname "$_windows_deps_file")/../../packaging/windows/mingw-w64-x86_64.cmake" |
    sha256sum | cut -c1-16
}

_windows_cmake() {  # SOURCE BUILD PREFIX [cmake options...]
  local src=$1 build=$2 prefix=$3
  shift 3
  cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$_windows_toolchain" -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_PREFIX_PATH="$prefix" "$@" >"$build.log" 2>&1 &&
    if [[ -n ${_windows_target:-} ]]; then  # one target, installed by the caller
      cmake --build "$build" -j"$_windows_jobs" --target "$_windows_target" >>"$build.log" 2>&1
    else
      cmake --build "$build" -j"$_windows_jobs" >>"$build.log" 2>&1 &&
        cmake --install "$build" >>"$build.log" 2>&1
    fi || { tail -30 "$build.log" >&2; return 1; }
}

_licence() {  # SOURCE TARGET: the first licence file the source carries
  local f
  for f in "$1"/COPYING "$1"/docs/COPYING "$1"/LICENSE "$1"/debian/copyright; do
    [[ -f $f ]] && { cp "$f" "$2"; return 0; }
  done
  echo "no licence file in $1" >&2
  return 1
}

windows_deps() {
  install_missing mingw-w64 cmake dpkg-dev make libcli11-dev >&2
  _windows_toolchain=$(cd "$(dirname "$_windows_deps_file")/../../packaging/windows" && pwd)/mingw-w64-x86_64.cmake
  _windows_jobs=$(windows_jobs)
  local key prefix work
  key=$(windows_deps_key) || return 1
  prefix=$(windows_cache_prefix windows-deps "$key")
  windows_cache_ready "$prefix" "the Windows libraries" && { echo "$prefix"; return 0; }
  work=$prefix.work
  mkdir -p "$prefix/lib" "$prefix/include" "$prefix/licences"
  {
    fetch_source zlib "$work/zlib" &&
      _windows_target=zlibstatic _windows_cmake "$work/zlib" "$work/zlib-build" "$prefix" &&
      cp "$work/zlib-build/libzlibstatic.a" "$prefix/lib/libz.a" &&
      cp "$work/zlib/zlib.h" "$work/zlib-build/zconf.h" "$prefix/include/" &&
      sed -n '/^Copyright notice:/,$p' "$work/zlib/README" > "$prefix/licences/zlib.txt" &&
      fetch_source libpng1.6 "$work/libpng" &&
      _windows_cmake "$work/libpng" "$work/libpng-build" "$prefix" -DPNG_SHARED=OFF -DPNG_STATIC=ON \
        -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include" &&
      cp "$work/libpng/LICENSE" "$prefix/licences/libpng.txt" &&
      fetch_source libxmp "$work/libxmp" &&
      (cd "$work/libxmp" && ./configure --host=x86_64-w64-mingw32 CC=x86_64-w64-mingw32-gcc-posix \
        --prefix="$prefix" --disable-static --enable-shared &&
        make -j"$_windows_jobs" && make install) >"$work/libxmp.log" 2>&1 &&
      _licence "$work/libxmp" "$prefix/licences/libxmp.txt" &&
      fetch_source libsdl2 "$work/sdl2" &&
      _windows_cmake "$work/sdl2" "$work/sdl2-build" "$prefix" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF &&
      cp "$work/sdl2/LICENSE.txt" "$prefix/licences/SDL2.txt" &&
      # CLI11 is headers only: Debian's copy, with its CMake package file.
      cp -r /usr/include/CLI "$prefix/include/" && mkdir -p "$prefix/share/cmake" &&
      cp -r /usr/share/cmake/CLI11 "$prefix/share/cmake/" &&
      cp /usr/share/doc/libcli11-dev/copyright "$prefix/licences/CLI11.txt"
  } || { echo "building the Windows libraries failed (logs in $work)" >&2; return 1; }
  (cd "$work" && for d in zlib libpng libxmp sdl2; do echo "$(basename "$d"): $(dpkg-parsechangelog -l "$d/debian/changelog" -S Version)"; done) > "$prefix/versions.txt"
  rm -rf "$work"
  touch "$prefix/.complete"
  echo "$prefix"
}
