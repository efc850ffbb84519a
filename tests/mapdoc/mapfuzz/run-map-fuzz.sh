#!/bin/sh
# Runs the map reader fuzz target for a few seconds from seeds our own writers make.
# Usage: run-map-fuzz.sh <fuzzer> <scratch folder> <seconds>
set -eu
fuzzer=$1
scratch=$2/fuzz-mapxml
seconds=$3
rm -rf "$scratch"
mkdir -p "$scratch/corpus"
export MAPDOC_FUZZ_SEEDS="$scratch/corpus"
exec "$fuzzer" -max_total_time="$seconds" -seed=1 -max_len=8192 -rss_limit_mb=2048 \
  -timeout="${BRELLIX_FUZZ_INPUT_SECONDS:-0}" -artifact_prefix="$scratch/" -print_final_stats=1 "$scratch/corpus"
