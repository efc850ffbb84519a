#!/bin/sh
# Runs the map document's fuzz target for a few seconds from a fresh seed corpus.
# Usage: run-fuzz.sh <fuzzer> <zip|utf8> <scratch folder> <seconds>
# The scratch folder may be given relative to the current folder.
set -eu
fuzzer=$1
target=$2
mkdir -p "$3"
# Made absolute: the archives are written from inside a folder of their own.
scratch=$(cd "$3" && pwd -P)/fuzz-$target
seconds=$4

rm -rf "$scratch"
mkdir -p "$scratch/corpus" "$scratch/src" "$scratch/tmp"
if [ "$target" = zip ]; then
  # Archives of Info-ZIP zip, stored and deflated, beside the ones our writer adds.
  printf '<Map>some text some text some text</Map>' > "$scratch/src/Document.xml"
  printf 'abc' > "$scratch/src/b.bin"
  (cd "$scratch/src" && zip -q -0 "$scratch/corpus/stored.zip" Document.xml b.bin \
                     && zip -q -9 "$scratch/corpus/deflated.zip" Document.xml b.bin)
fi
export MAPDOC_FUZZ_TARGET="$target"
export MAPDOC_FUZZ_SEEDS="$scratch/corpus"
export TMPDIR="$scratch/tmp"
exec "$fuzzer" -max_total_time="$seconds" -seed=1 -max_len=4096 -rss_limit_mb=2048 \
  -timeout="${BRELLIX_FUZZ_INPUT_SECONDS:-0}" -artifact_prefix="$scratch/" -print_final_stats=1 "$scratch/corpus"
