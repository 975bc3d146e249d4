#!/bin/bash
# Run inside a bare Debian 12 root: installs the .deb as a user would, uses
# the program, removes it, and checks what came and what stayed.
# usage: deb_as_user.sh DEB   (the native frames of 0..50 and the native WAV
# beside it, as native-frames.sha256 and native.wav)
set -euo pipefail
deb=$1
here=$(dirname "$deb")
fail() { echo "FAIL: $*"; exit 1; }
installed() { dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' | awk '$1 == "ii" { print $2 }' | sort; }
cd "$here"
apt-get update -qq
# The user's own tools for the checks, installed before the package.
apt-get install -y -qq man-db desktop-file-utils >/dev/null
installed > before.txt

apt-get install -y -qq "./$(basename "$deb")" > install.log 2>&1 || { cat install.log; fail "apt-get install"; }
installed > after.txt
comm -13 before.txt after.txt > added.txt
echo "the package pulled in $(($(wc -l < added.txt) - 1)) other packages"
if grep -E -- '-dev$|^(gcc|g\+\+|cpp|clang|binutils|make|cmake|pkg-config|libc6-dev)(-|$)' added.txt; then
  fail "a build tool or -dev package came with the .deb"
fi

[[ $(moonlark --version | head -1) == "moonlark $MOONLARK_VERSION" ]] || fail "--version: $(moonlark --version)"
moonlark --version | grep -q "MIT licence" || fail "--version names no licence: $(moonlark --version)"
moonlark --help > help.txt || fail "--help exited $?"
grep -q 'frames' help.txt || fail "--help lists no frames command"
set +e; moonlark --no-such-option 2>/dev/null; code=$?; set -e
((code == 2)) || fail "a bad option exited $code, not 2"
MANPAGER=cat man 6 moonlark > man.txt 2>/dev/null || fail "man 6 moonlark"
grep -q 'frames' man.txt || fail "the manual page has no frames command"
desktop-file-validate /usr/share/applications/moonlark.desktop || fail "desktop-file-validate"
for s in 48 128 256; do [[ -f /usr/share/icons/hicolor/${s}x$s/apps/moonlark.png ]] || fail "no ${s}px icon"; done

mkdir out  # frames writes into a folder that exists
moonlark frames out --to 50 > /dev/null || fail "frames"
(cd out && sha256sum *.png frames.csv) > deb-frames.sha256
cmp deb-frames.sha256 native-frames.sha256 || fail "the package's frames differ from the native build's"
echo "frames 0..50: $(ls out/*.png | wc -l) PNGs, identical to the native build"
moonlark record x.wav > /dev/null 2>&1 || fail "record x.wav"
cmp x.wav native.wav || fail "the package's WAV differs from the native build's"
echo "record x.wav: $(stat -c %s x.wav) bytes, identical to the native build"

files=$(dpkg -L moonlark | while read -r f; do [[ -f $f ]] && echo "$f"; done)
apt-get remove -y -qq moonlark > /dev/null 2>&1
apt-get autoremove --purge -y -qq > /dev/null 2>&1
for f in $files; do [[ ! -e $f ]] || fail "$f stayed after apt-get remove"; done
[[ -z $(dpkg-query -W -f='${Status}' moonlark 2>/dev/null | grep -v 'not-installed') ]] ||
  fail "dpkg still knows moonlark: $(dpkg-query -W -f='${Status}' moonlark)"
installed > removed.txt
cmp -s before.txt removed.txt || { diff before.txt removed.txt; fail "remove + autoremove left packages behind"; }
echo "apt-get remove: no file and no package left behind"
echo "deb as a user: ok"
