#!/bin/sh
# Builds the sample table from its listing with tolmsg-table and makes the
# sample image in a scratch folder, runs the tool there and shows its
# Shift-JIS output as UTF-8.
#   demo.sh TOLMSG TOLMSG_TABLE MAKE_SAMPLE_ROM EXAMPLES_DIR SCRATCH_DIR
set -eu
tolmsg=$1 tolmsg_table=$2 make_sample_rom=$3 examples=$4 scratch=$5
mkdir -p "$scratch"
"$tolmsg_table" build "$examples/tol.tbl.txt" "$scratch/tol.tbl"
"$make_sample_rom" "$scratch/tol.tbl" "$examples/script.txt" "$scratch"
cd "$scratch"
"$tolmsg" sample.z64 > output.sjis
iconv -f CP932 -t UTF-8 output.sjis
