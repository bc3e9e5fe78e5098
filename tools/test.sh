#!/usr/bin/env bash
# Checks the format and clang-tidy, then builds Foliant twice with warnings as
# errors, optimised and as a Debug build with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test in both; then a short soak
# (tools/soak.sh) and each fuzzer for a minute (tools/fuzz.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

bash tools/check-format.sh
bash tools/check-tidy.sh

# The web page's tests: puppeteer-core as the lock file pins it (it never
# downloads a browser; the tests use Debian's Chromium).
web_tests=tests/hosts/web
if ! cmp -s "$web_tests/package-lock.json" "$web_tests/node_modules/.foliant-lock"; then
  npm ci --prefix "$web_tests" --no-audit --no-fund
  cp "$web_tests/package-lock.json" "$web_tests/node_modules/.foliant-lock"
fi

# The builds are the presets of CMakePresets.json: release (build) and asan
# (build-asan).
cmake --preset release
cmake --build --preset release -j"$jobs"
ctest --preset release -j"$jobs"
# The test listing stays readable and whole: table cases are listed by name
# (tests/support/case_names.h), never as a dump of their bytes; a case printed
# with a backslash at its end would join the next test's line in the listing
# CMake reads, so ctest would never run that test; and one very long name pads
# every line of the log to its length.
listing=$(ctest --test-dir build -N | sed -nE 's/^ *Test +#[0-9]+: //p')
check_listing() {  # PATTERN MESSAGE
  local found
  if found=$(grep -E -- "$1" <<<"$listing"); then
    echo "test.sh: $2: $(sed -E 's/ +# GetParam\(\).*//' <<<"$found" | tr '\n' ' ')" >&2
    exit 1
  fi
}
check_listing '-byte object' \
  'these tests print their cases as bytes (give each case a name and a PrintTo, tests/support/case_names.h)'
check_listing 'GetParam\(\) = .*GetParam\(\) = ' \
  'a case printed with a backslash at its end hides the next test from ctest'
check_listing '^.{121,}' 'these test names are over 120 characters (give their cases shorter names)'
bash tools/test-package.sh build

cmake --preset asan
cmake --build --preset asan -j"$jobs"
ctest --preset asan -j"$jobs"

# A slide show of half a minute with its memory sampled (tools/soak.sh 10 is
# the ten-minute soak), then the fuzzers, a minute each (tools/fuzz.sh SECONDS).
bash tools/soak.sh 0.5
bash tools/fuzz.sh 60
