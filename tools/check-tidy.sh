#!/usr/bin/env bash
# Runs clang-tidy 16 with the repository's .clang-tidy (naming and bug-prone
# checks) on every C++ source under src/, tests/, bench/ and fuzz/, in
# parallel; fails on any finding.
set -euo pipefail
cd "$(dirname "$0")/.."
runner=$(command -v run-clang-tidy-16 || true)
tidy=$(command -v clang-tidy-16 || true)
if [[ -z $runner || -z $tidy ]]; then
  echo "check-tidy: clang-tidy-16 is missing (tools/install-deps.sh installs it)" >&2
  exit 1
fi
# Configuring is enough: clang-tidy needs the compile commands and the include
# roots, not the objects. The benchmarks and the fuzzers are configured too.
cmake --preset tidy >/dev/null
log=build-tidy/clang-tidy.log
if "$runner" -p build-tidy -clang-tidy-binary "$tidy" -j "$(nproc)" -quiet \
  "^$PWD/(src|tests|bench|fuzz)/" >"$log" 2>&1; then
  echo "check-tidy: clean"
else
  grep -E -A3 '(error|warning): ' "$log" | grep -v ' warnings generated\.$' >&2 || cat "$log" >&2
  echo "check-tidy: findings above (the whole output is in $log)" >&2
  exit 1
fi
