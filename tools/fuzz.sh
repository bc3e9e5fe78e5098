#!/usr/bin/env bash
# Builds the fuzzers (clang, every library instrumented for coverage, with
# AddressSanitizer and UndefinedBehaviorSanitizer), replays each fuzzer's
# committed findings, then runs every fuzzer at once for SECONDS (default 60)
# on a copy of its committed seeds, with its dictionary and a time limit per
# input, so that a hang is a finding too. Prints one line per fuzzer: the
# executions, the seconds and the coverage (the edges reached, of all the
# instrumented edges of its program, and libFuzzer's features); a finding
# ends the script with status 1 and leaves the input in build-fuzz/findings.
# With FOLIANT_FUZZ_CORPUS=FOLDER the corpora grow in FOLDER/FUZZER and are
# kept (tools/fuzz-coverage.sh measures what they reach).
#
#   bash tools/fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
fuzzers=(image_fuzzer elf_fuzzer key_script_fuzzer key_decoder_fuzzer painter_fuzzer viewer_fuzzer
         markdown_fuzzer)
declare -A max_len=([image_fuzzer]=70000 [elf_fuzzer]=70000 [viewer_fuzzer]=16384
                    [markdown_fuzzer]=16384)

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"$(nproc)" >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
corpora=${FOLIANT_FUZZ_CORPUS:-$work}
findings=build-fuzz/findings
mkdir -p "$findings"

pids=()
for fuzzer in "${fuzzers[@]}"; do
  mkdir -p "$corpora/$fuzzer"
  cp fuzz/corpus/"$fuzzer"/* "$corpora/$fuzzer"/
  options=(-timeout=10 -rss_limit_mb=2048 -max_len="${max_len[$fuzzer]:-4096}"
           -artifact_prefix="$findings/$fuzzer-")
  if [[ -f fuzz/$fuzzer.dict ]]; then
    options+=(-dict=fuzz/"$fuzzer".dict)
  fi
  if [[ -d fuzz/regressions/$fuzzer ]]; then
    if ! build-fuzz/fuzz/"$fuzzer" "${options[@]}" fuzz/regressions/"$fuzzer"/* \
      >"$work/$fuzzer.replay" 2>&1; then
      tail -20 "$work/$fuzzer.replay"
      echo "fuzz.sh: $fuzzer: a committed finding fails again"
      exit 1
    fi
  fi
  build-fuzz/fuzz/"$fuzzer" "${options[@]}" -max_total_time="$seconds" -print_final_stats=1 \
    "$corpora/$fuzzer" >"$work/$fuzzer.log" 2>&1 &
  pids+=($!)
done

status=0
printf '%-20s %12s %8s %16s %9s\n' fuzzer executions seconds "edges (of all)" features
for i in "${!fuzzers[@]}"; do
  fuzzer=${fuzzers[$i]}
  if ! wait "${pids[$i]}"; then
    grep -E 'ERROR|SUMMARY|does not hold|Test unit written' "$work/$fuzzer.log" | head -10
    echo "fuzz.sh: $fuzzer found a fault; its input is in $findings"
    status=1
    continue
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$fuzzer.log")
  total=$(sed -n 's/.*Loaded 1 modules *(\([0-9]*\) inline 8-bit counters).*/\1/p' \
    "$work/$fuzzer.log" | head -1)
  done_line=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$work/$fuzzer.log" | tail -1)
  edges=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$done_line")
  features=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$done_line")
  printf '%-20s %12s %8s %16s %9s\n' "$fuzzer" "$runs" "$seconds" "$edges ($total)" "$features"
done
exit $status
