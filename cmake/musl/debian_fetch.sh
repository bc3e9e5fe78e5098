#!/bin/sh
# Fetches Debian packages for the build with apt, in a state folder of the
# build's own: its own list of sources, package lists and cache, so that
# the system's apt configuration and its architectures stay as they are.
# apt checks every file against the archive's signed Release files.
#
#   debian_fetch.sh STATE source PACKAGE OUT      the source package, unpacked into OUT
#   debian_fetch.sh STATE binary ARCH OUT PACKAGE...
#                                                 binary packages of ARCH, unpacked into OUT
#
# FOLIANT_DEBIAN_MIRROR names another mirror than deb.debian.org.
set -eu
state=$1
kind=$2
mkdir -p "$state"
state=$(cd "$state" && pwd)
. /etc/os-release
suite=${VERSION_CODENAME:?this is not a Debian system with a release name}
mirror=${FOLIANT_DEBIAN_MIRROR:-http://deb.debian.org}
keys=/usr/share/keyrings/debian-archive-keyring.gpg

apt_in() {  # FOLDER ARGUMENTS...: apt-get with the state in FOLDER
  folder=$1
  shift
  mkdir -p "$folder/lists/partial" "$folder/cache/archives/partial"
  apt-get -q -o Dir::Etc::SourceList="$folder/sources.list" -o Dir::Etc::SourceParts=- \
    -o Dir::State::Lists="$folder/lists" -o Dir::Cache="$folder/cache" \
    -o Dir::State::Status=/dev/null -o Debug::NoLocking=1 -o APT::Sandbox::User="$(id -un)" \
    "$@"
}

case $kind in
source)
  package=$3
  out=$4
  folder=$state/sources
  mkdir -p "$folder"
  {
    echo "deb-src [signed-by=$keys] $mirror/debian $suite main"
    echo "deb-src [signed-by=$keys] $mirror/debian $suite-updates main"
    echo "deb-src [signed-by=$keys] $mirror/debian-security $suite-security main"
  } >"$folder/sources.list"
  apt_in "$folder" update >/dev/null
  rm -rf "$folder/download" "$out"
  mkdir -p "$folder/download"
  (cd "$folder/download" && apt_in "$folder" source --download-only "$package" >/dev/null)
  # dpkg-source checks the tarballs against the .dsc, whose own hash apt checked.
  dpkg-source -x "$folder"/download/"$package"_*.dsc "$out" >"$folder/dpkg-source.log" 2>&1 ||
    { cat "$folder/dpkg-source.log" >&2; exit 1; }
  ;;
binary)
  arch=$3
  out=$4
  shift 4
  folder=$state/$arch
  mkdir -p "$folder"
  echo "deb [arch=$arch signed-by=$keys] $mirror/debian $suite main" >"$folder/sources.list"
  apt_in "$folder" -o APT::Architecture="$arch" -o APT::Architectures::="$arch" update >/dev/null
  rm -rf "$folder/download" "$out"
  mkdir -p "$folder/download" "$out"
  (cd "$folder/download" &&
    apt_in "$folder" -o APT::Architecture="$arch" -o APT::Architectures::="$arch" download "$@" \
      >/dev/null)
  for deb in "$folder"/download/*.deb; do
    dpkg-deb -x "$deb" "$out"
  done
  ;;
*)
  echo "debian_fetch.sh: unknown kind $kind" >&2
  exit 2
  ;;
esac
