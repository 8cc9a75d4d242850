#!/bin/sh
# Installs on a Debian or Ubuntu machine the packages that one command of
# this tree needs:
#
#   tools/install_deps.sh build   cmake --preset release &&
#                                 cmake --build --preset release --target converter
#   tools/install_deps.sh package cmake --preset release && ... &&
#                                 cpack --preset release
#   tools/install_deps.sh test    cmake --preset ci && cmake --build --preset ci &&
#                                 ctest --preset ci
#   tools/install_deps.sh ci      .ci/run: every preset, the Windows build under
#                                 wine, the Linux cross builds under qemu-user,
#                                 the packages and lintian, the fuzz targets,
#                                 the README's first commands on fresh roots
#
# The lists of package and test each hold build's, and ci's holds both. When
# every package is installed already it changes nothing (no apt-get update,
# no root needed);
# otherwise it runs apt-get as root, through sudo when not root, and fails
# with the reason when a package cannot be installed.
set -eu

me=tools/install_deps.sh

build_packages="cmake ninja-build g++"
# dpkg-dev (dpkg-shlibdeps) and file, with which cpack finds the .deb's Depends.
package_packages="$build_packages dpkg-dev file"
# GoogleTest and Google Benchmark for the ci preset's tests and benchmarks.
test_packages="$build_packages libgtest-dev libbenchmark-dev"
# clang, its formatter and its fuzzing runtime (the ci-clang and fuzz
# presets, the format check); mingw-w64 with the posix thread model and wine
# (the windows presets); GoogleTest's sources, built for each cross target;
# the Linux cross compilers and qemu-user (the linux-* presets); lintian for
# the .deb; git for the list of tracked files and the clones; debootstrap and
# Debian's keys (on Ubuntu) for the fresh Debian roots of
# tools/fresh_debian.sh.
ci_packages="$test_packages dpkg-dev file clang clang-format libclang-rt-dev
  g++-mingw-w64-x86-64-posix wine wine64 googletest
  g++-s390x-linux-gnu g++-aarch64-linux-gnu g++-i686-linux-gnu qemu-user
  lintian git debootstrap debian-archive-keyring"

# make, GNU parallel, R and pandas for the tests that run the README's
# Makefile, its parallel recipe (on this machine), its R lines and its
# pandas lines as written; without them those tests are counted as skipped.
# R and pandas come with the packages they recommend.
ci_packages="$ci_packages make parallel r-base-core python3-pandas"

case "${1-}" in
  build) wanted=$build_packages ;;
  package) wanted=$package_packages ;;
  test) wanted=$test_packages ;;
  ci) wanted=$ci_packages ;;
  *)
    echo "usage: $me build|package|test|ci" >&2
    exit 2
    ;;
esac

# Prints those of the packages given that are not installed, each after a blank.
not_installed() {
  for package; do
    [ "$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null)" = installed ] ||
      printf ' %s' "$package"
  done
}

if ! command -v dpkg-query >/dev/null 2>&1 || ! command -v apt-get >/dev/null 2>&1; then
  echo "$me: needs dpkg-query and apt-get (a Debian or Ubuntu machine); install by hand: $wanted" >&2
  exit 1
fi

# shellcheck disable=SC2086 # the package lists are words
missing=$(not_installed $wanted)
if [ -z "$missing" ]; then
  echo "$me: every package for '$1' is installed"
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  as_root=""
elif command -v sudo >/dev/null 2>&1; then
  as_root=sudo
else
  echo "$me: to install$missing this needs root, or sudo" >&2
  exit 1
fi

echo "$me: installing$missing"
# shellcheck disable=SC2086 # the package lists are words
if ! $as_root apt-get update -qq ||
  ! $as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing; then
  echo "$me: apt-get could not install$missing" >&2
  exit 1
fi
# shellcheck disable=SC2086
still_missing=$(not_installed $missing)
if [ -n "$still_missing" ]; then
  echo "$me: still not installed:$still_missing" >&2
  exit 1
fi
