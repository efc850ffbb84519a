#!/bin/sh
# Runs the RTF reader's fuzz target for a few seconds from a fresh seed corpus.
# Usage: run-fuzz.sh <fuzzer> <scratch folder> <seconds>
set -eu
fuzzer=$1
scratch=$2/fuzz-rtf
seconds=$3

rm -rf "$scratch"
mkdir -p "$scratch/corpus"
printf '{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 \\'"'"'cb\\'"'"'ce;}}{\\colortbl ;\\red255\\green0\\blue0;}\\pard\\qc\\b\\cf1\\fs28 a\\'"'"'d6\\'"'"'d0\\b0\\par}' > "$scratch/corpus/formats.rtf"
printf '{\\rtf1\\uc1\\u20013?{\\*\\unknown x}{\\pict\\bin3 abc}{\\field{\\*\\fldinst HYPERLINK "u"}{\\fldrslt l}}}' > "$scratch/corpus/destinations.rtf"
printf '{\\rtf1{\\pntext\\tab}{\\*\\pn\\pnlvlblt}\\fi-360\\li360 item\\par\\trowd a\\cell b\\cell\\row}' > "$scratch/corpus/lists.rtf"
exec "$fuzzer" -max_total_time="$seconds" -seed=1 -max_len=4096 -rss_limit_mb=2048 \
  -timeout="${BRELLIX_FUZZ_INPUT_SECONDS:-0}" -artifact_prefix="$scratch/" -print_final_stats=1 "$scratch/corpus"
