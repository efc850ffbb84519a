#!/bin/sh
# Runs the picture readers' fuzz target from a fresh seed corpus (our writers' output and
# the picture fixtures), then replays the corpus it grew twice, with the allocator filling
# new blocks with 0x00 and with 0xFF: every input must give the same picture both times.
# BRELLIX_FUZZ_INPUT_SECONDS limits the time of one input (none when unset or 0).
# Usage: run-fuzz.sh <fuzzer> <fixtures folder> <scratch folder> <seconds>
set -eu
fuzzer=$1
fixtures=$2
scratch=$3
seconds=$4

rm -rf "$scratch"
mkdir -p "$scratch/corpus" "$scratch/tmp"
# Each fixture once as detected (first byte 0) and once as a read written again (0x80).
for folder in bmp gif ico jpeg-exif pcx png tga wmf; do
  for file in "$fixtures/$folder"/*; do
    case "$file" in *.txt|*.LICENSE|*.ref.png) continue ;; esac
    name=$folder-$(basename "$file")
    { printf '\000'; cat "$file"; } > "$scratch/corpus/$name"
    { printf '\200'; cat "$file"; } > "$scratch/corpus/$name-again"
  done
done
export TMPDIR="$scratch/tmp"
IMAGING_FUZZ_SEEDS="$scratch/corpus" "$fuzzer" -max_total_time="$seconds" -seed=1 -max_len=65536 \
  -rss_limit_mb=3072 -malloc_limit_mb=1024 -timeout="${BRELLIX_FUZZ_INPUT_SECONDS:-0}" -artifact_prefix="$scratch/" -print_final_stats=1 "$scratch/corpus"

# The replays: one process per batch of inputs, every input run once.
replay() {
  digests="$scratch/digests-$1"
  : > "$digests"
  find "$scratch/corpus" -type f -print0 | sort -z |
    IMAGING_FUZZ_DIGESTS="$digests" \
    ASAN_OPTIONS="detect_leaks=0:malloc_fill_byte=$1:max_malloc_fill_size=1073741824" \
    xargs -0 -n 500 "$fuzzer" -runs=1 -detect_leaks=0 -rss_limit_mb=3072 -malloc_limit_mb=1024 \
      -timeout="${BRELLIX_FUZZ_INPUT_SECONDS:-0}" \
      >"$scratch/replay-$1.log" 2>&1 || { tail -40 "$scratch/replay-$1.log"; exit 1; }
  sort -o "$digests" "$digests"
}
replay 0
replay 255
inputs=$(find "$scratch/corpus" -type f | wc -l)
lines=$(wc -l < "$scratch/digests-0")
echo "replayed $inputs inputs under two allocator fill bytes ($lines digests)"
if [ "$lines" -ne "$inputs" ]; then
  echo "every input should give one digest"
  exit 1
fi
if ! cmp -s "$scratch/digests-0" "$scratch/digests-255"; then
  echo "pictures differ with what the heap held:"
  diff "$scratch/digests-0" "$scratch/digests-255" | head -20
  exit 1
fi
