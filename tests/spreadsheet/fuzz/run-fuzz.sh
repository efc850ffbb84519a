#!/bin/sh
# Runs the spreadsheet readers' fuzz target for a few seconds from a fresh seed corpus: our
# writers' output and, for workbooks, the workbook fixtures.
# Usage: run-fuzz.sh <fuzzer> <xls|csv> <fixtures folder> <scratch folder> <seconds>
set -eu
fuzzer=$1
target=$2
fixtures=$3
scratch=$4/fuzz-$target
seconds=$5

rm -rf "$scratch"
mkdir -p "$scratch/corpus" "$scratch/tmp"
if [ "$target" = xls ]; then
  # Each fixture once as a file and once as a file saved again (first byte 0 and 2).
  for file in "$fixtures"/xls/*.xls; do
    name=$(basename "$file")
    { printf '\000'; cat "$file"; } > "$scratch/corpus/$name"
    { printf '\002'; cat "$file"; } > "$scratch/corpus/$name-again"
  done
fi
export SPREADSHEET_FUZZ_TARGET="$target"
export SPREADSHEET_FUZZ_SEEDS="$scratch/corpus"
export TMPDIR="$scratch/tmp"
exec "$fuzzer" -max_total_time="$seconds" -seed=1 -max_len=65536 -rss_limit_mb=2048 -malloc_limit_mb=1024 \
  -timeout="${BRELLIX_FUZZ_INPUT_SECONDS:-0}" -artifact_prefix="$scratch/" -print_final_stats=1 "$scratch/corpus"
