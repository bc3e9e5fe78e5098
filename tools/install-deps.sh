#!/usr/bin/env bash
# Installs what building and testing Foliant needs on Debian (run as root).
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
apt-get update
apt-get install -y --no-install-recommends \
  build-essential cmake ninja-build pkg-config \
  libncurses-dev ncurses-term \
  libgtest-dev libgmock-dev libbenchmark-dev \
  tmux python3 dosbox \
  clang-format-16 clang-tidy-16 \
  cups cups-client cups-bsd printer-driver-cups-pdf \
  emscripten chromium fonts-dejavu-core
# The web page's tests drive Chromium with puppeteer-core from npm
# (tools/test.sh installs it with npm ci); Node.js comes with emscripten.
if ! command -v npm > /dev/null; then
  apt-get install -y --no-install-recommends npm
fi
