#!/usr/bin/env bash
# Runs clang-tidy 16 with the repository's .clang-tidy (naming and bug-prone
# checks) on every C++ source under src/, tests/, bench/ and fuzz/, in
# parallel; fails on any finding. The sources built for Windows alone are
# checked as the Windows build compiles them, with mingw-w64's headers.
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
cmake --preset tidy-windows >/dev/null
# clang takes the target from the compile commands' compiler name; mingw-w64's
# C++ headers are those of its g++.
mingw_gcc=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")
windows_arguments=(-extra-arg=--target=x86_64-w64-mingw32 -extra-arg=-nostdinc++)
for folder in include/c++ include/c++/x86_64-w64-mingw32 include/c++/backward; do
  windows_arguments+=("-extra-arg=-isystem$mingw_gcc/$folder")
done
status=0
check() {  # BUILD_FOLDER SOURCES_REGEX [ARGUMENTS...]
  local log=$1/clang-tidy.log
  if "$runner" -p "$1" -clang-tidy-binary "$tidy" -j "$(nproc)" -quiet "${@:3}" "$2" >"$log" 2>&1
  then
    return
  fi
  grep -E -A3 '(error|warning): ' "$log" | grep -v ' warnings generated\.$' >&2 || cat "$log" >&2
  echo "check-tidy: findings above (the whole output is in $log)" >&2
  status=1
}
check build-tidy "^$PWD/(src|tests|bench|fuzz)/"
check build-tidy-windows \
  "^$PWD/(src/os/windows_|src/hosts/windows_console/console_host|src/reader/windows_|src/show/show_on_console|tests/os/windows_)" \
  "${windows_arguments[@]}"
if [[ $status -eq 0 ]]; then
  echo "check-tidy: clean"
fi
exit $status
