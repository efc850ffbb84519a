#!/bin/sh
# Runs one target of the interchange fuzz binary for a few seconds from seeds our own
# writers make.
# Usage: run-interchange-fuzz.sh <fuzzer> <freemind|mindmanager|mpx|text> <scratch folder> <seconds>
set -eu
fuzzer=$1
target=$2
scratch=$3/fuzz-$target
seconds=$4
rm -rf "$scratch"
mkdir -p "$scratch/corpus" "$scratch/tmp"
export MAPDOC_FUZZ_TARGET="$target"
export MAPDOC_FUZZ_SEEDS="$scratch/corpus"
export TMPDIR="$scratch/tmp"
exec "$fuzzer" -max_total_time="$seconds" -seed=1 -max_len=8192 -rss_limit_mb=2048 \
  -timeout="${BRELLIX_FUZZ_INPUT_SECONDS:-0}" -artifact_prefix="$scratch/" -print_final_stats=1 "$scratch/corpus"
