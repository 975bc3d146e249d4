# A bare Debian 12 root (debootstrap minbase: no compiler, no X, no fonts) to
# try things as a new user's machine would. The pristine root is made once
# and kept in the cache; every run works in a copy of it, thrown away after.
# usage: source lib/fresh_root.sh
#        root=$(fresh_root_copy)        # needs root privileges; prints the copy
#        in_fresh_root "$root" 'COMMANDS'
#        fresh_root_drop "$root"
# MOONLARK_CACHE_DIR (default: $XDG_CACHE_HOME/moonlark or ~/.cache/moonlark)
# holds the pristine root.
_fresh_cache() { echo "${MOONLARK_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/moonlark}"; }

fresh_root_copy() {
  local pristine copy mirror
  pristine=$(_fresh_cache)/debian12-minbase
  if [[ ! -f $pristine/.ready ]]; then
    command -v debootstrap >/dev/null || apt-get install -y -qq debootstrap >/dev/null
    rm -rf --one-file-system "$pristine"
    mkdir -p "$(dirname "$pristine")"
    mirror=$(grep -h '^URIs:' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -1 | awk '{print $2}')
    debootstrap --variant=minbase bookworm "$pristine" $mirror >"$pristine.log" 2>&1 ||
      { tail -20 "$pristine.log" >&2; echo "debootstrap failed" >&2; return 1; }
    touch "$pristine/.ready"
  fi
  copy=$(mktemp -d "${TMPDIR:-/tmp}/moonlark-fresh.XXXXXX")
  cp -a "$pristine/." "$copy/"
  cp /etc/resolv.conf "$copy/etc/resolv.conf"
  mount --bind /proc "$copy/proc"
  mount --bind /dev "$copy/dev"
  echo "$copy"
}

in_fresh_root() {  # ROOT COMMANDS: as root, in a login-like environment
  chroot "$1" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
    DEBIAN_FRONTEND=noninteractive /bin/bash -c "$2"
}

fresh_root_drop() {
  local m
  for m in "$1/dev" "$1/proc"; do
    mountpoint -q "$m" && { umount "$m" 2>/dev/null || umount -l "$m"; }
  done
  mountpoint -q "$1/dev" || mountpoint -q "$1/proc" || rm -rf --one-file-system "$1"
}
