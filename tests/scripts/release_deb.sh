#!/usr/bin/env bash
# The Debian package as a user gets it: scripts/release.sh builds it (lintian
# without errors), then on a bare Debian 12 root apt-get installs it with
# runtime libraries only, the program, its manual page and desktop entry
# work, its frames and WAV equal the native build's, and apt-get remove
# leaves nothing behind (tests/scripts/lib/deb_as_user.sh).
# Usage: release_deb.sh MOONLARK_EXE SOURCE_DIR BINARY_DIR
set -euo pipefail
exe=$1
source_dir=$2
binary_dir=$3
[[ $(id -u) -eq 0 ]] || { echo "SKIP: needs root (debootstrap and chroot)"; exit 77; }
work=$binary_dir/release-deb
mkdir -p "$work"
exec 9>"$work/.lock"
flock 9
RELEASE_BUILD_DIR=$work/build bash "$source_dir/scripts/release.sh" --only deb --out "$work/dist" > "$work/release.log" 2>&1 ||
  { tail -30 "$work/release.log"; echo "FAIL: release.sh --only deb"; exit 1; }
version=$(sed -n 's/^project(moonlark VERSION \([0-9][0-9.]*\) .*/\1/p' "$source_dir/CMakeLists.txt")
deb=$work/dist/moonlark_${version}_amd64.deb
[[ -f $deb ]] || { echo "FAIL: no $deb"; exit 1; }
echo "$(basename "$deb"): $(stat -c %s "$deb") bytes"

source "$source_dir/tests/scripts/lib/fresh_root.sh"
root=$(fresh_root_copy)
trap 'fresh_root_drop "$root"' EXIT
mkdir -p "$root/tmp/try/native"
cp "$deb" "$source_dir/tests/scripts/lib/deb_as_user.sh" "$root/tmp/try/"
"$exe" frames "$root/tmp/try/native" --to 50 > /dev/null
(cd "$root/tmp/try/native" && sha256sum *.png frames.csv) > "$root/tmp/try/native-frames.sha256"
rm -rf "$root/tmp/try/native"
"$exe" record "$root/tmp/try/native.wav" > /dev/null 2>&1
in_fresh_root "$root" "MOONLARK_VERSION=$version bash /tmp/try/deb_as_user.sh /tmp/try/$(basename "$deb")"
