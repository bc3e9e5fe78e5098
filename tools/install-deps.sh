#!/usr/bin/env bash
# Installs what building and testing Foliant needs on Debian: as root, or
# through sudo from a user's shell.
set -euo pipefail
if [[ $(id -u) -ne 0 ]]; then
  exec sudo bash "$0" "$@"
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update
# The viewers of packed documents are built with musl, for x86-64 and for
# aarch64 (with Debian's cross compiler, run under qemu in the tests); the
# build fetches ncurses' source and arm64's musl with apt into the build tree
# (cmake/viewers.cmake), without adding anything to the system's apt.
apt-get install -y -o DPkg::Lock::Timeout=600 --no-install-recommends \
  build-essential cmake ninja-build pkg-config \
  libncurses-dev ncurses-term libcmark-gfm-dev libcmark-gfm-extensions-dev \
  libgtest-dev libgmock-dev libbenchmark-dev \
  tmux screen python3 dosbox less valgrind \
  clang-format-16 clang-tidy-16 \
  clang clang-14 libclang-rt-14-dev llvm-14 \
  cups cups-client cups-bsd printer-driver-cups-pdf \
  emscripten chromium fonts-dejavu-core \
  musl-dev g++-aarch64-linux-gnu qemu-user-static dpkg-dev debian-archive-keyring lintian \
  g++-mingw-w64-x86-64-posix wine64
# The web page's tests drive Chromium with puppeteer-core from npm
# (tools/test.sh installs it with npm ci); Node.js comes with emscripten.
if ! command -v npm > /dev/null; then
  apt-get install -y --no-install-recommends npm
fi
