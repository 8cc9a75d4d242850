#!/usr/bin/env bash
# Runs commands of this tree as a new user's machine would: each in its own
# minimal Debian 12 root (debootstrap's minbase variant, the tree's committed
# state cloned in, nothing else installed).
#
#   tools/fresh_debian.sh              the README's first two commands, each
#                                      in a root of its own
#   tools/fresh_debian.sh 'COMMAND'... each COMMAND, run at the top of the tree
#
# Needs root (debootstrap, chroot, mount); no terminal, no stdin. The
# minimal root is made once, with debootstrap from the machine's Debian
# mirror (else deb.debian.org), and kept as a tar in
# ${TMPDIR:-/tmp}/fresh-debian; each command's output goes to fresh-N.log
# beside it, and its end is printed when the command fails. The command sees
# a root login's environment alone, and CMAKE_BUILD_PARALLEL_LEVEL when that
# is set. Exits with 0 when every command succeeded, 1 when one failed, 2
# when the root could not be made.
set -u
me=tools/fresh_debian.sh

top=$(git -c safe.directory='*' rev-parse --show-toplevel 2>/dev/null) || {
  echo "$me: run it inside the tree" >&2
  exit 2
}
if [ "$(id -u)" -ne 0 ]; then
  echo "$me: needs root (debootstrap, chroot, mount)" >&2
  exit 2
fi

cache=${TMPDIR:-/tmp}/fresh-debian
base=$cache/minbase-bookworm.tar
mkdir -p "$cache"

# The machine's own Debian mirror, where it has one.
debianMirror() {
  local mirror=""
  if [ -r /etc/apt/sources.list.d/debian.sources ]; then
    mirror=$(awk '/^URIs:/ && $2 ~ /debian\/?$/ { print $2; exit }' /etc/apt/sources.list.d/debian.sources)
  fi
  if [ -z "$mirror" ] && [ -r /etc/apt/sources.list ]; then
    mirror=$(awk '/^deb / && $3 == "bookworm" { print $2; exit }' /etc/apt/sources.list)
  fi
  echo "${mirror:-http://deb.debian.org/debian}"
}

if [ ! -s "$base" ]; then
  if ! command -v debootstrap >/dev/null 2>&1; then
    echo "$me: needs debootstrap (tools/install_deps.sh ci installs it)" >&2
    exit 2
  fi
  made=$(mktemp -d)
  echo "$me: making the minimal root in $base"
  # Written under a name of this run's first, so that a run cut short leaves
  # no partial tar behind for the next one to take, nor two runs one tar.
  # Debian's own keys, which an Ubuntu machine has only from the package
  # debian-archive-keyring.
  keyring=()
  if [ -r /usr/share/keyrings/debian-archive-keyring.gpg ]; then
    keyring=(--keyring=/usr/share/keyrings/debian-archive-keyring.gpg)
  fi
  if ! debootstrap "${keyring[@]}" --variant=minbase bookworm "$made/root" "$(debianMirror)" \
    </dev/null >"$cache/debootstrap.log" 2>&1 ||
    ! tar -C "$made/root" -cf "$base.$$" . ||
    ! mv "$base.$$" "$base"; then
    tail -n 20 "$cache/debootstrap.log" >&2
    rm -rf "$made" "$base.$$"
    echo "$me: debootstrap failed: $cache/debootstrap.log" >&2
    exit 2
  fi
  rm -rf "$made"
fi

if [ $# -gt 0 ]; then
  commands=("$@")
else
  # The first two command lines of the README's shell blocks.
  mapfile -t commands < <(awk '/^```(sh|bash|shell|console)/ { inBlock = 1; next }
    /^```/ { inBlock = 0; next }
    inBlock && NF && !/^#/ { print; n++ } n == 2 { exit }' "$top/README.md")
fi

root=""
# A root is removed only once nothing is mounted inside it any more: its /dev
# is the machine's own.
removeRoot() {
  if [ -n "$root" ]; then
    umount -R "$root/dev" 2>/dev/null
    umount "$root/proc" 2>/dev/null
    grep -q " $root/" /proc/mounts || rm -rf "$root"
    root=""
  fi
}
trap removeRoot EXIT
trap 'exit 1' INT TERM

failed=0
n=0
for command in "${commands[@]}"; do
  n=$((n + 1))
  root=$(mktemp -d)
  log=$cache/fresh-$n.log
  tar -C "$root" -xf "$base"
  cp /etc/resolv.conf "$root/etc/" 2>/dev/null
  # The tree may belong to another user than root, who clones it.
  git -c safe.directory="$top" clone -q "$top" "$root/root/tree"
  mount -t proc proc "$root/proc"
  mount --rbind /dev "$root/dev"
  start=$SECONDS
  chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    ${CMAKE_BUILD_PARALLEL_LEVEL:+CMAKE_BUILD_PARALLEL_LEVEL=$CMAKE_BUILD_PARALLEL_LEVEL} \
    /bin/bash -c "cd /root/tree && $command" </dev/null >"$log" 2>&1
  status=$?
  echo "command $n: status $status in $((SECONDS - start)) s ($log): ${command//$'\n'/; }"
  if [ "$status" -ne 0 ]; then
    tail -n 30 "$log"
    failed=1
  fi
  removeRoot
done
exit $failed
