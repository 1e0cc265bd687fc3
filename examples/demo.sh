#!/bin/sh
# Builds the sample table from its listing with tolmsg-table and makes the
# sample image in a scratch folder, runs the tool there and shows its
# Shift-JIS output as UTF-8, and the script with each message's number, place
# and codes as tolmsg-script prints it. Then starts again without the table: finds the
# codes of the hiragana from one word of the script with tolmsg-table find,
# those of the katakana from a line of the script all in kana against the
# listing found so far (by the pattern of its kana, ン twice, and its
# hiragana where the listing has them), builds a table of them and shows what
# the tool prints with it. Then finds the game's pointers to the messages
# with tolmsg-pointers and writes their listing. Last, with gettext's tools where they are
# installed: makes a translation of the PO template, changes two messages with
# msgfilter, puts it back with tolmsg-insert as a new image and a patch, and
# shows the new image's script. Before that, grows a message past its room
# with tolmsg-insert --pointers and the sample's listing of its pointers, and
# shows it moved.
#   demo.sh TOLMSG TOLMSG_TABLE TOLMSG_SCRIPT TOLMSG_INSERT TOLMSG_POINTERS MAKE_SAMPLE_ROM EXAMPLES_DIR SCRATCH_DIR
set -eu
tolmsg=$1 tolmsg_table=$2 tolmsg_script=$3 tolmsg_insert=$4 tolmsg_pointers=$5 make_sample_rom=$6 examples=$7 scratch=$8
mkdir -p "$scratch"
"$tolmsg_table" build "$examples/tol.tbl.txt" "$scratch/tol.tbl"
"$make_sample_rom" "$scratch/tol.tbl" "$examples/script.txt" "$scratch"
cd "$scratch"
"$tolmsg" sample.z64 > output.sjis
iconv -f CP932 -t UTF-8 output.sjis

show() {
  echo "\$ $*"
}
show tolmsg-script sample.z64
"$tolmsg_script" sample.z64
show tolmsg-table find sample.z64 むかしむかし
"$tolmsg_table" find sample.z64 むかしむかし
show tolmsg-table find --listing found.tbl.txt sample.z64 むかしむかし
"$tolmsg_table" find --listing found.tbl.txt sample.z64 むかしむかし
show tolmsg-table find --table found.tbl.txt --listing grown.tbl.txt sample.z64 パンとポーションがあるよ
"$tolmsg_table" find --table found.tbl.txt --listing grown.tbl.txt sample.z64 パンとポーションがあるよ
mkdir -p found
show tolmsg-table build grown.tbl.txt found/tol.tbl
"$tolmsg_table" build grown.tbl.txt found/tol.tbl
show cd found '&&' tolmsg ../sample.z64 '|' iconv -f CP932 -t UTF-8
(cd found && "$tolmsg" ../sample.z64 > output.sjis)
iconv -f CP932 -t UTF-8 found/output.sjis
show tolmsg-pointers --all --listing pointers.txt sample.z64
"$tolmsg_pointers" --all --listing pointers.txt sample.z64
show cat pointers.txt
cat pointers.txt

# A message grown past its room: with the listing of the sample's pointers
# to its messages, the messages after it move and their pointers are
# rewritten.
printf '%s\n' '[{"number": 2, "offset": 16473197,' \
  ' "translation": "{05}王さまが、あなたをおまちです。\n城へいそいでください。いそいで、はやく！"}]' > grown.json
show cat grown.json
cat grown.json
show tolmsg-insert --output grown.z64 sample.z64 grown.json
"$tolmsg_insert" --output grown.z64 sample.z64 grown.json 2>&1 || true
show tolmsg-insert --pointers sample.pointers.txt --output grown.z64 sample.z64 grown.json
"$tolmsg_insert" --pointers sample.pointers.txt --output grown.z64 sample.z64 grown.json
show tolmsg-script grown.z64 '|' grep "'^#'"
"$tolmsg_script" grown.z64 | grep '^#'

if ! command -v msginit >/dev/null || ! command -v msgfilter >/dev/null; then
  echo "(gettext's msginit and msgfilter are not installed: no translation to put back)"
  exit 0
fi
show tolmsg-script --format po sample.z64 '>' sample.pot
"$tolmsg_script" --format po sample.z64 > sample.pot
show msginit --no-translator --locale=en_US.UTF-8 -i sample.pot -o en.po
msginit --no-translator --locale=en_US.UTF-8 -i sample.pot -o en.po 2>/dev/null
show msgfilter -i en.po -o translated.po sed -e s/ようこそ/やあ/ -e s/いらっしゃい/ようこそ/
msgfilter -i en.po -o translated.po sed -e s/ようこそ/やあ/ -e s/いらっしゃい/ようこそ/
show tolmsg-insert --output translated.z64 --patch translated.bps sample.z64 translated.po
"$tolmsg_insert" --output translated.z64 --patch translated.bps sample.z64 translated.po
show tolmsg-script translated.z64 '|' head -n 11
"$tolmsg_script" translated.z64 | head -n 11
