#!/usr/bin/env bash
# Measures one whole run of tolmsg on the benchmark workload against the floor
# program (which only reads the message region and writes it out again) and
# prints one table; then the cost per byte of the decoding loop on larger
# regions; then tolmsg-insert on a 64 MiB image against its floor, with and
# without a listing of 3,000 pointers to move messages by, and the CRC-32's
# speed; then tolmsg-pointers on a 64 MiB image of random data and pointers
# against its floor. Run from the repository's root:
#
#   bash bench/run.sh
#
# Needs valgrind, strace, GNU time and hyperfine; installs the missing ones
# with apt-get.
set -euo pipefail
cd "$(dirname "$0")/.."

missing=()
for tool in valgrind:valgrind strace:strace /usr/bin/time:time hyperfine:hyperfine; do
  command -v "${tool%%:*}" >/dev/null || missing+=("${tool#*:}")
done
if ((${#missing[@]})); then
  apt-get update -q && apt-get install -y -q "${missing[@]}"
fi

cmake --preset default >/dev/null
cmake --build --preset default --target tolmsg tolmsg_floor make_workload dump_messages_bench \
  tolmsg-insert insert_floor crc32_bench tolmsg-pointers pointers_floor make_pointer_workload >/dev/null
bin="$PWD/build/default"
work="$bin/bench/workload"
"$bin/bench/make_workload" "$work"
cd "$work"   # the tool reads tol.tbl from here

tolmsg=("$bin/tolmsg" workload.z64)
floor=("$bin/bench/tolmsg_floor" workload.z64)
"${tolmsg[@]}" > tolmsg.out
"${floor[@]}" > floor.out

instructions() { valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
                 sed -n 's/.*Collected : \([0-9]*\).*/\1/p'; }
syscalls() { strace -f -c -o strace.txt "$@" >/dev/null && awk '$NF == "total" {print $4}' strace.txt; }
peak_kib() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1; }

hyperfine -N --style none --warmup 50 --runs 500 --export-json times.json \
  "${tolmsg[*]}" "${floor[*]}" >/dev/null
median_ms() { python3 -c "import json,sys; r=json.load(open('times.json'))['results'][$1]; print('%.3f' % (r['median']*1000))"; }

row() { # name, tolmsg figure, floor figure
  python3 -c "import sys; t,f=float(sys.argv[2]),float(sys.argv[3]); print('| %s | %s | %s | %.2f |' % (sys.argv[1], sys.argv[2], sys.argv[3], t/f))" "$@"; }

echo "Workload: $(stat -c %s workload.z64)-byte image, message region of $((0xFC4932 - 0xFB5C54 + 1)) bytes," \
     "$(stat -c %s tolmsg.out) bytes of text out"
echo
echo "| measure | tolmsg | floor | ratio |"
echo "|---|---|---|---|"
row "instructions, one run (callgrind)" "$(instructions "${tolmsg[@]}")" "$(instructions "${floor[@]}")"
row "system calls (strace -c)" "$(syscalls "${tolmsg[@]}")" "$(syscalls "${floor[@]}")"
row "peak memory, KiB (time -v)" "$(peak_kib "${tolmsg[@]}")" "$(peak_kib "${floor[@]}")"
row "wall time, median ms (hyperfine)" "$(median_ms 0)" "$(median_ms 1)"
echo
echo "Decoding loop alone, by region size (Google Benchmark):"
"$bin/bench/dump_messages_bench" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
  2>/dev/null | grep -E 'median|Benchmark|^-'

# tolmsg-insert on a 64 MiB image with --output and --patch, against its
# floor: read the image, write a copy the safe way (a temporary file handed
# to the disk with fsync, then renamed), and a CRC-32 over it twice.
big="$bin/bench/workload-64"
"$bin/bench/make_workload" "$big" 64
cd "$big"
insert=("$bin/tolmsg-insert" --output new.z64 --patch new.bps workload.z64 translation.po)
insert_floor=("$bin/bench/insert_floor" workload.z64 copy.z64)
# With the listing of 3,000 pointers, one message grown past its room.
moved=("$bin/tolmsg-insert" --pointers pointers.txt --output moved.z64 --patch moved.bps workload.z64 translation-grown.po)
"${insert[@]}" >/dev/null
"${moved[@]}" >/dev/null
hyperfine -N --style none --warmup 3 --runs 30 --export-json insert-times.json \
  "${insert[*]}" "${insert_floor[*]}" "${moved[*]}" >/dev/null
insert_ms() { python3 -c "import json; r=json.load(open('insert-times.json'))['results'][$1]; print('%.1f' % (r['median']*1000))"; }
echo
echo "tolmsg-insert, $(stat -c %s workload.z64)-byte image, --output and --patch ($(stat -c %s new.bps)-byte patch):"
echo
echo "| measure | tolmsg-insert | floor | ratio |"
echo "|---|---|---|---|"
row "wall time, median ms (hyperfine)" "$(insert_ms 0)" "$(insert_ms 1)"
row "system calls (strace -c)" "$(syscalls "${insert[@]}")" "$(syscalls "${insert_floor[@]}")"
row "peak memory, KiB (time -v)" "$(peak_kib "${insert[@]}")" "$(peak_kib "${insert_floor[@]}")"
echo
echo "tolmsg-insert --pointers (3,000 pointers; $("${moved[@]}" | grep moved)):"
echo
echo "| measure | tolmsg-insert --pointers | floor | ratio |"
echo "|---|---|---|---|"
row "wall time, median ms (hyperfine)" "$(insert_ms 2)" "$(insert_ms 1)"
row "system calls (strace -c)" "$(syscalls "${moved[@]}")" "$(syscalls "${insert_floor[@]}")"
row "peak memory, KiB (time -v)" "$(peak_kib "${moved[@]}")" "$(peak_kib "${insert_floor[@]}")"
echo
echo "CRC-32 (Google Benchmark):"
"$bin/bench/crc32_bench" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true 2>/dev/null | grep -E 'median'

# A hostile translation: a CSV of 1.5 million lines that all name the
# workload's first message (at 0xFB5C56), put back into the 16 MiB workload
# image: the first line an error of its text, every other one "named twice".
# Its peak memory beyond that of a run with the workload's own small PO,
# against the size of the file.
cd "$work"
python3 -c "
import sys
with open('hostile.csv', 'w') as f:
    f.write('number,offset,translation\n')
    f.write('1,0xFB5C56,Welcome to the village of light, traveller!\n' * 1500000)
"
small_kib=$(peak_kib "$bin/tolmsg-insert" --output new.z64 workload.z64 translation.po)
hostile_kib=$(peak_kib "$bin/tolmsg-insert" --output new.z64 workload.z64 hostile.csv)
file_kib=$(( $(stat -c %s hostile.csv) / 1024 ))
echo
echo "tolmsg-insert on a ${file_kib}-KiB CSV naming one message 1.5 million times:"
echo "peak memory ${hostile_kib} KiB, ${small_kib} KiB with the small PO:" \
     "$(python3 -c "print('%.2f' % (($hostile_kib - $small_kib) / $file_kib))") times the file beyond it"

# tolmsg-pointers on a 64 MiB image of random data with pointers planted,
# against its floor: read the image and sum it as 32-bit words.
pointers_dir="$bin/bench/pointers-64"
"$bin/bench/make_pointer_workload" "$pointers_dir" 64
cd "$pointers_dir"
pointers=("$bin/tolmsg-pointers" pointers.z64)
pointers_floor=("$bin/bench/pointers_floor" pointers.z64)
hyperfine -N --style none --warmup 3 --runs 30 --export-json pointers-times.json \
  "${pointers[*]}" "${pointers_floor[*]}" >/dev/null
pointers_ms() { python3 -c "import json; r=json.load(open('pointers-times.json'))['results'][$1]; print('%.1f' % (r['median']*1000))"; }
pointers_cpu() { python3 -c "import json; r=json.load(open('pointers-times.json'))['results'][$1]; print('%.3f' % (r['user']+r['system']))"; }
echo
echo "tolmsg-pointers, $(stat -c %s pointers.z64)-byte image of random data and pointers:"
echo
echo "| measure | tolmsg-pointers | floor | ratio |"
echo "|---|---|---|---|"
row "wall time, median ms (hyperfine)" "$(pointers_ms 0)" "$(pointers_ms 1)"
row "CPU time, user + system, mean s (hyperfine)" "$(pointers_cpu 0)" "$(pointers_cpu 1)"
row "peak memory, KiB (time -v)" "$(peak_kib "${pointers[@]}")" "$(peak_kib "${pointers_floor[@]}")"
