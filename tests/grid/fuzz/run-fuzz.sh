#!/bin/sh
# Runs the SpreadsheetML reader's fuzz target for a few seconds from a fresh seed corpus: our
# writer's output and the SpreadsheetML fixtures.
# Usage: run-fuzz.sh <fuzzer> <fixtures folder> <scratch folder> <seconds>
set -eu
fuzzer=$1
fixtures=$2
scratch=$3/fuzz-spreadsheetml
seconds=$4

rm -rf "$scratch"
mkdir -p "$scratch/corpus"
cp "$fixtures"/spreadsheetml/*.xml "$scratch/corpus/"
export GRID_FUZZ_SEEDS="$scratch/corpus"
exec "$fuzzer" -max_total_time="$seconds" -seed=1 -max_len=65536 -rss_limit_mb=2048 -malloc_limit_mb=1024 \
  -timeout="${BRELLIX_FUZZ_INPUT_SECONDS:-0}" -artifact_prefix="$scratch/" -print_final_stats=1 "$scratch/corpus"
