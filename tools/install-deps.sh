#!/usr/bin/env bash
# Installs what building and testing Foliant needs on Debian: as root, or
# through sudo from a user's shell.
set -euo pipefail
if [[ $(id -u) -ne 0 ]]; then
  exec sudo bash "$0" "$@"
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update
apt-get install -y -o DPkg::Lock::Timeout=600 --no-install-recommends \
  build-essential cmake ninja-build pkg-config \
  libncurses-dev ncurses-term \
  libgtest-dev libgmock-dev libbenchmark-dev \
  tmux python3 dosbox less valgrind \
  clang-format-16 clang-tidy-16 \
  clang clang-14 libclang-rt-14-dev llvm-14 \
  cups cups-client cups-bsd printer-driver-cups-pdf \
  emscripten chromium fonts-dejavu-core \
  g++-mingw-w64-x86-64-posix wine64
# The web page's tests drive Chromium with puppeteer-core from npm
# (tools/test.sh installs it with npm ci); Node.js comes with emscripten.
if ! command -v npm > /dev/null; then
  apt-get install -y --no-install-recommends npm
fi
