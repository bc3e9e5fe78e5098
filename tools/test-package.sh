#!/usr/bin/env bash
# Builds the Debian package from a build folder (default: build), installs it
# with apt, packs and shows a document with the installed program, and removes
# the package again. Needs root, or sudo. A foliant package that is installed
# already is left alone, and the test is skipped.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
as_root=()
if [[ $(id -u) -ne 0 ]]; then
  if ! command -v sudo >/dev/null; then
    echo "test-package: skipped (it needs root or sudo to install the package)"
    exit 0
  fi
  as_root=(sudo)
fi

(cd "$build" && cpack -G DEB -B package >/dev/null)
debs=("$PWD/$build"/package/foliant_*.deb)
deb=${debs[0]}
# lintian --pedantic: no error, warning or pedantic tag (the overrides in
# packaging/lintian-overrides say why the viewers are as they are).
# lintian leaves an index of the programs it read in TMPDIR: it gets a folder
# of its own, which goes with it.
lintian_tmp=$(mktemp -d)
trap 'rm -rf "$lintian_tmp"' EXIT
TMPDIR=$lintian_tmp lintian --pedantic --fail-on error,warning,pedantic "$deb" \
  2> >(grep -v 'running with root' >&2)
rm -rf "$lintian_tmp"

# One package test at a time on this machine: a lock on dpkg's folder (apt's
# own locks are fcntl locks, which do not meet flock's), so no lock file is left.
exec 9</var/lib/dpkg
flock 9
if dpkg-query -W -f='${Status}' foliant 2>/dev/null | grep -q 'install ok installed'; then
  echo "test-package: skipped (a foliant package is installed already)"
  exit 0
fi
work=$(mktemp -d)
cleanup() {
  rm -rf "$work"
  "${as_root[@]}" apt-get purge -y -q foliant >/dev/null 2>&1 || true
}
trap cleanup EXIT

"${as_root[@]}" apt-get install -y -q -o DPkg::Lock::Timeout=600 --no-install-recommends "$deb" \
  >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; exit 1; }
test -x /usr/bin/foliant
test -f /usr/share/man/man1/foliant.1.gz
test -f /usr/share/doc/foliant/copyright
test -f /usr/share/doc/foliant/NOTICES
test -x /usr/lib/foliant/viewer-linux-x86_64
test -x /usr/lib/foliant/viewer-linux-aarch64
printf 'Installed by apt\nand shown by its own program\n' >"$work/doc.txt"
(cd "$work" && /usr/bin/foliant pack doc.txt -o doc --title Installed && env -i ./doc >shown.txt &&
  /usr/bin/foliant pack doc.txt -o doc-arm --target linux-aarch64 && /usr/bin/foliant unpack doc-arm -o arm.txt)
grep -q 'Installed by apt' "$work/shown.txt"
grep -q 'and shown by its own program' "$work/shown.txt"
grep -q 'and shown by its own program' "$work/arm.txt"
# The Windows viewer, where the build made it: a document packed for Windows
# with the installed program reads back as packed.
if [[ -e $build/lib/foliant/viewer-windows-x86_64.exe ]]; then
  test -f /usr/lib/foliant/viewer-windows-x86_64.exe
  (cd "$work" && /usr/bin/foliant pack doc.txt --target windows-x86_64 -o doc.exe &&
    /usr/bin/foliant unpack doc.exe -o unpacked.txt)
  grep -q 'Installed by apt' "$work/unpacked.txt"
fi
"${as_root[@]}" apt-get purge -y -q foliant >/dev/null
test ! -e /usr/bin/foliant
test ! -e /usr/lib/foliant
echo "test-package: $(basename "$deb") installs, packs and shows a document, and is removed"
