#!/usr/bin/env bash
# The lines of the sources each fuzzer is for that its corpus reaches: builds
# the fuzzers with clang's source-based coverage (build-cov), runs each once
# over FOLDER/FUZZER (the corpora that FOLIANT_FUZZ_CORPUS=FOLDER tools/fuzz.sh
# kept) and prints llvm-cov's line figures for those sources.
#
#   bash tools/fuzz-coverage.sh FOLDER
set -euo pipefail
cd "$(dirname "$0")/.."
corpora=$(realpath "${1:?usage: tools/fuzz-coverage.sh FOLDER}")
declare -A sources=(
  [image_fuzzer]="src/document/document_image.cpp src/document/exe_header.cpp src/document/binding.cpp"
  [elf_fuzzer]="src/document/elf_file.cpp src/document/binding.cpp"
  [key_script_fuzzer]="src/hosts/headless/key_script.cpp src/hosts/headless/headless_host.cpp"
  [key_decoder_fuzzer]="src/hosts/terminal/key_decoder.cpp"
  [painter_fuzzer]="src/hosts/terminal/terminal_painter.cpp src/hosts/terminal/terminal_moves.cpp
                    src/hosts/terminal/terminal_renditions.cpp src/hosts/terminal/terminal_scroll.cpp"
  [viewer_fuzzer]="src/viewer src/escapes src/prompts src/screen src/output/write_out.cpp"
  [markdown_fuzzer]="src/markdown"
)
cmake -S . -B build-cov -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DFOLIANT_FUZZ=ON -DFOLIANT_TESTS=OFF \
  -DCMAKE_CXX_FLAGS="-fprofile-instr-generate -fcoverage-mapping" \
  -DCMAKE_EXE_LINKER_FLAGS="-fprofile-instr-generate" >/dev/null
cmake --build build-cov -j"$(nproc)" >/dev/null
for fuzzer in image_fuzzer elf_fuzzer key_script_fuzzer key_decoder_fuzzer painter_fuzzer viewer_fuzzer \
  markdown_fuzzer; do
  [[ -d $corpora/$fuzzer ]] || continue
  profile=build-cov/$fuzzer
  LLVM_PROFILE_FILE=$profile.profraw build-cov/fuzz/"$fuzzer" -runs=0 "$corpora/$fuzzer" \
    >/dev/null 2>&1
  llvm-profdata-14 merge -sparse "$profile.profraw" -o "$profile.profdata"
  echo "$fuzzer ($(find "$corpora/$fuzzer" -type f | wc -l) inputs): lines reached"
  # shellcheck disable=SC2086
  llvm-cov-14 report build-cov/fuzz/"$fuzzer" -instr-profile="$profile.profdata" \
    ${sources[$fuzzer]} | awk 'NR > 2 && $1 !~ /^-/ { sub(/.*\/src\//, "", $1); printf "  %-32s %7s of %5s lines\n", $1, $(NF-3), $(NF-5) }'
done
